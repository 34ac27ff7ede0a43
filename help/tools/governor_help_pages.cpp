// Writes the help sources of one governor build: the project, the table of contents and the
// pages (contents, parameter definitions, monitored values, tuning view), from the configuration
// table and the description files. The help compiler turns them into TLV-<key>.chm.
//
//   governor-help-pages PARMNAMES.csv NOTES_DIR OUT_DIR KEY
//
// NOTES_DIR holds governors.txt, parameters.txt, status.txt ("name|text" lines) and style.css.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tool/config_builder/csv.h"

namespace fs = std::filesystem;

namespace {

// Number of Parm columns read, and the upper bound for a tuning row's parameter number.
constexpr int kParameters = 40;
// Number of Tune columns, each naming one parameter number.
constexpr int kTuningRows = 20;
// Number of StatusName/StatusUnits column pairs.
constexpr int kStatusRows = 17;

using Row = std::map<std::string, std::string>;

// The record of `key` in the configuration table (a header line of column names, then one record
// each; quoted fields may hold commas, quotes and line breaks). Empty, with `error` saying why,
// when the table cannot be read or has no such record.
std::optional<Row> FindRow(const fs::path& csv, const std::string& key, std::string& error) {
  // Read in binary so the parser sees the bytes as stored, line ends included.
  std::ifstream in(csv, std::ios::binary);
  if (!in) {
    error = "cannot read " + csv.string();
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();  // an empty table inserts nothing: it then has no record of the key
  const configdb::CsvParse table = configdb::ParseCsv(text.str());
  if (!table.ok) {
    error = csv.string() + ": " + table.error;
    return std::nullopt;
  }
  // Record 0 is the header; the first record whose tlvid equals the key is returned, so later
  // duplicates are never seen.
  for (size_t r = 1; r < table.records.size(); ++r) {
    const configdb::CsvRecord& header = table.records.front();
    const configdb::CsvRecord& fields = table.records[r];
    Row row;
    // Only columns present in both header and record are mapped: a short record leaves its
    // trailing columns out, a long one drops the extra fields.
    for (size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
    // operator[] adds an empty tlvid entry when the record has no such column.
    if (row["tlvid"] == key) return row;
  }
  error = "no configuration for key " + key + " in " + csv.string();
  return std::nullopt;
}

// "name|text" lines; '#' starts a comment line.
std::map<std::string, std::string> ReadNotes(const fs::path& file) {
  std::map<std::string, std::string> notes;
  // A missing file yields an empty map, and every lookup then falls back in Describe.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // Drops the carriage return of CRLF files so names and texts compare equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t bar = line.find('|');
    // Splits at the first bar only, so the text may hold bars; lines without one are ignored, and
    // a repeated name keeps its last text.
    if (bar != std::string::npos) notes[line.substr(0, bar)] = line.substr(bar + 1);
  }
  return notes;
}

// Each character is handled once, so an entity produced here is never replaced again: "a<b"
// becomes "a&lt;b".
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A column of the row; empty when the table has no such column.
std::string Field(const Row& row, const std::string& column) {
  const auto found = row.find(column);
  // Absent and empty columns both give an empty string, which the page writers skip like "-".
  return found == row.end() ? std::string() : found->second;
}

// "12 Overspeed Hz" -> "Overspeed Hz"; "-" stays "-".
std::string NameWithoutNumber(const std::string& text) {
  const size_t space = text.find(' ');
  return space == std::string::npos ? text : text.substr(space + 1);
}

std::string Describe(const std::map<std::string, std::string>& notes, const std::string& name) {
  const auto found = notes.find(name);
  // Notes are stored raw and escaped only here, as they go into table cells.
  if (found != notes.end()) return Escape(found->second);
  // A missing description is reported on stderr but does not stop the run; the page gets a
  // fallback sentence.
  std::cerr << "governor-help-pages: no description for \"" << name << "\"\n";
  return "See the governor's manual.";
}

std::string PageStart(const std::string& title) {
  // The title appears escaped both in <title> and as the heading; every page links style.css from
  // its own folder, which main copies into html.
  return "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
         "<title>" + Escape(title) + "</title>\n"
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\">\n</head>\n<body>\n<h1>" +
         Escape(title) + "</h1>\n";
}

const char* const kPageEnd = "</body>\n</html>\n";

bool Write(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  // The stream state after writing is the result: false when the file cannot be created or a write
  // fails.
  return static_cast<bool>(out);
}

struct Governor {
  std::string key;
  std::string heading;
  std::string description;
};

std::string ContentsPage(const Governor& g) {
  std::ostringstream page;
  page << PageStart(g.heading) << "<p>" << Escape(g.description) << "</p>\n"
       << "<p>Governor key " << g.key << ". This help belongs to the setup tool's parameter table "
          "for this governor build.</p>\n<h2>Contents</h2>\n<ul>\n"
       << "<li><a href=\"Parameters.htm\">Parameter definitions</a>: every setup parameter and what it does.</li>\n"
       << "<li><a href=\"StatusValues.htm\">Monitored values</a>: what the status view shows.</li>\n"
       << "<li><a href=\"Tuning.htm\">Tuning</a>: the parameters of the tuning view and how to set them.</li>\n"
       << "</ul>\n" << kPageEnd;
  return page.str();
}

std::string ParametersPage(const Governor& g, const Row& row, const std::map<std::string, std::string>& notes) {
  std::ostringstream page;
  page << PageStart("Parameter definitions") << "<p>" << Escape(g.heading)
       << ". The number is the parameter's number in the table; Ctrl+F1 on a value opens this page.</p>\n"
       << "<table>\n<tr><th>No.</th><th>Parameter</th><th>What it does</th></tr>\n";
  for (int p = 1; p <= kParameters; ++p) {
    // Parm columns hold the number, a space and the name; only the name is shown, since the number
    // has its own cell.
    const std::string name = NameWithoutNumber(Field(row, "Parm" + std::to_string(p)));
    if (name == "-" || name.empty()) continue;
    // The anchor p<number> is what Tuning.htm links to as Parameters.htm#p<number>.
    page << "<tr><td><a name=\"p" << p << "\"></a>" << p << "</td><td>" << Escape(name) << "</td><td>"
         << Describe(notes, name) << "</td></tr>\n";
  }
  page << "</table>\n<p>Parameters not listed are not used by this governor build; the table shows "
          "\"-\" for them.</p>\n" << kPageEnd;
  return page.str();
}

std::string StatusPage(const Governor& g, const Row& row, const std::map<std::string, std::string>& notes) {
  std::ostringstream page;
  page << PageStart("Monitored values") << "<p>" << Escape(g.heading)
       << ": the values of the status view (View Status, then START Monitoring).</p>\n"
       << "<table>\n<tr><th>Row</th><th>Value</th><th>Units</th><th>What it shows</th></tr>\n";
  for (int s = 1; s <= kStatusRows; ++s) {
    const std::string name = Field(row, "StatusName" + std::to_string(s));
    if (name == "-" || name.empty()) continue;
    std::string units = Field(row, "StatusUnits" + std::to_string(s));
    // A "-" unit becomes an empty cell.
    if (units == "-") units.clear();
    page << "<tr><td>" << s << "</td><td>" << Escape(name) << "</td><td>" << Escape(units) << "</td><td>"
         << Describe(notes, name) << "</td></tr>\n";
  }
  page << "</table>\n" << kPageEnd;
  return page.str();
}

std::string TuningPage(const Governor& g, const Row& row) {
  std::ostringstream page;
  page << PageStart("Tuning") << "<p>" << Escape(g.heading)
       << ": the tuning view beside the chart recorder lists these parameters, so that they can be "
          "changed while the engine speed is watched.</p>\n<ol>\n";
  for (int t = 1; t <= kTuningRows; ++t) {
    // atoi gives 0 for an empty or non-numeric field, which the range check drops; example Tune3 =
    // "12" lists Parm12's name linked to Parameters.htm#p12.
    const int p = std::atoi(Field(row, "Tune" + std::to_string(t)).c_str());
    if (p < 1 || p > kParameters) continue;
    page << "<li><a href=\"Parameters.htm#p" << p << "\">" << Escape(NameWithoutNumber(Field(row, "Parm" + std::to_string(p))))
         << "</a></li>\n";
  }
  page << "</ol>\n<h2>Setting the speed loop</h2>\n<ol>\n"
          "<li>Open the chart recorder with a vertical scale of +/- 10% of the rated speed.</li>\n"
          "<li>Raise the gain until the speed starts to hunt, then lower it by about a third.</li>\n"
          "<li>Raise the stability until the speed recovers from a load step without a slow swing.</li>\n"
          "<li>Add derivative only if the speed overshoots after load steps.</li>\n"
          "</ol>\n" << kPageEnd;
  return page.str();
}

std::string ProjectFile(const Governor& g) {
  // The [FILES] list and default topic name the same pages main writes under html; the compiled
  // file is TLV-<key>.chm.
  return "[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=TLV-" + g.key + ".chm\nContents file=toc.hhc\n"
         "Default topic=html\\GovernorHelpContents.htm\nDisplay compile progress=No\n"
         "Language=0x409 English (United States)\nTitle=" + g.heading + "\n\n[FILES]\n"
         "html\\GovernorHelpContents.htm\nhtml\\Parameters.htm\nhtml\\StatusValues.htm\nhtml\\Tuning.htm\n"
         "html\\style.css\n";
}

std::string ContentsFile(const Governor& g) {
  const auto item = [](const std::string& name, const std::string& page) {
    return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + Escape(name) +
           "\"><param name=\"Local\" value=\"html\\" + page + "\"></OBJECT>\n";
  };
  // The contents page is the top entry, with the three other pages nested one level below it.
  return "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML>\n<HEAD></HEAD>\n<BODY>\n<UL>\n" +
         item(g.heading, "GovernorHelpContents.htm") + "<UL>\n" + item("Parameter definitions", "Parameters.htm") +
         item("Monitored values", "StatusValues.htm") + item("Tuning", "Tuning.htm") + "</UL>\n</UL>\n</BODY>\n</HTML>\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 marks wrong usage, 1 a failed read or write.
  if (argc != 5) {
    std::cerr << "usage: governor-help-pages PARMNAMES.csv NOTES_DIR OUT_DIR KEY\n";
    return 2;
  }
  const fs::path csv = argv[1];
  const fs::path notesDir = argv[2];
  const fs::path outDir = argv[3];
  const std::string key = argv[4];

  std::string problem;
  // An unreadable table, a parse error or an absent key all end the run with code 1 before
  // anything is written.
  const std::optional<Row> row = FindRow(csv, key, problem);
  if (!row) {
    std::cerr << "governor-help-pages: " << problem << "\n";
    return 1;
  }
  const std::map<std::string, std::string> governors = ReadNotes(notesDir / "governors.txt");
  // A key missing from governors.txt gets "TLV governor KEY|": heading "TLV governor KEY", empty
  // description.
  const std::string about = governors.count(key) ? governors.at(key) : "TLV governor " + key + "|";
  const size_t bar = about.find('|');
  // Splits heading from description at the first bar; a value with no bar is all heading, with an
  // empty description.
  const Governor g{key, about.substr(0, bar), bar == std::string::npos ? "" : about.substr(bar + 1)};
  const std::map<std::string, std::string> parameters = ReadNotes(notesDir / "parameters.txt");
  const std::map<std::string, std::string> status = ReadNotes(notesDir / "status.txt");

  std::error_code error;
  // The error_code overloads report instead of throwing; an existing html folder is not an error.
  fs::create_directories(outDir / "html", error);
  // overwrite_existing lets a rerun replace the copied style.css; a missing style.css sets error,
  // and then no page is written.
  fs::copy_file(notesDir / "style.css", outDir / "html" / "style.css", fs::copy_options::overwrite_existing, error);
  // The && chain stops at the first failed write, so files written before it stay on disk while
  // the exit code is 1.
  const bool written = !error && Write(outDir / ("TLV-" + key + ".hhp"), ProjectFile(g)) &&
                       Write(outDir / "toc.hhc", ContentsFile(g)) &&
                       Write(outDir / "html" / "GovernorHelpContents.htm", ContentsPage(g)) &&
                       Write(outDir / "html" / "Parameters.htm", ParametersPage(g, *row, parameters)) &&
                       Write(outDir / "html" / "StatusValues.htm", StatusPage(g, *row, status)) &&
                       Write(outDir / "html" / "Tuning.htm", TuningPage(g, *row));
  if (!written) {
    std::cerr << "governor-help-pages: cannot write the pages into " << outDir << "\n";
    return 1;
  }
  return 0;
}
