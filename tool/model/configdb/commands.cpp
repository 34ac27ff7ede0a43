/*
 * Converts between the ParmNames CSV and a Jet database. BuildDatabase parses the CSV, has
 * WriteDatabase build the whole database image in memory with the password and a creation date,
 * then stores it. ExportDatabase reads the table through ReadTable and stores it as CSV text. Each
 * failure comes back as text in the CommandResult, and nothing reaches the target path unless
 * every step before it succeeded.
 */
#include "tool/model/configdb/commands.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tool/model/configdb/parmnames_csv.h"
#include "tool/model/db/file_bytes.h"
#include "tool/model/db/jet_header.h"
#include "tool/model/db/parmnames_layout.h"

namespace configdb {

namespace {

CommandResult Failure(std::string error) { return {false, std::move(error)}; }

// Writes `size` bytes to `path` through a temporary file in the same folder.
bool WriteReplacing(const std::string& path, const char* data, std::size_t size) {
  // The data goes to path + ".tmp" and is then renamed over path, so a failed write leaves any
  // existing file as it was; the temporary is removed on each failure.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data, static_cast<std::streamsize>(size));
    // close flushes the stream, so checking it afterwards also catches errors raised by that last
    // flush.
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::int64_t CreationTime() {
  // A SOURCE_DATE_EPOCH that is a whole decimal number fixes the creation time: "123" gives 123,
  // while "12x" or "" fall back to the clock.
  if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH")) {
    std::int64_t seconds = 0;
    const char* end = fixed + std::char_traits<char>::length(fixed);
    const auto [stop, ec] = std::from_chars(fixed, end, seconds);
    // `stop == end` rejects text that merely starts with a number.
    if (ec == std::errc() && stop == end) return seconds;
  }
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

CommandResult BuildDatabase(const std::string& csvPath, const std::string& outPath, const std::string& password) {
  std::string text;
  if (!jet::ReadFileBytes(csvPath, text)) return Failure("cannot read " + csvPath);
  CsvTable table = ParmNamesFromCsv(text);
  // The parser's own message follows the CSV path.
  if (!table.ok) return Failure(csvPath + ", " + table.error);

  jet::DatabaseContents contents;
  contents.password = password;
  contents.creationDate = jet::DateFromUnixTime(CreationTime());
  contents.tables.push_back(std::move(table.table));
  const jet::WriteResult written = jet::WriteDatabase(contents);
  if (written.error != jet::WriteError::None) return Failure(csvPath + ": " + written.detail);
  // The image is complete in memory before this; a write failure leaves outPath untouched.
  if (!WriteReplacing(outPath, reinterpret_cast<const char*>(written.bytes.data()), written.bytes.size())) {
    return Failure("cannot write " + outPath);
  }
  return {true, {}};
}

CommandResult ExportDatabase(const std::string& databasePath, const std::string& csvPath, const std::string& password) {
  const TableRead read = ReadTable(databasePath, password, kTableName);
  if (read.error != ConfigDbError::None) return Failure(read.detail);
  const std::string text = TableToCsv(read.table);
  if (!WriteReplacing(csvPath, text.data(), text.size())) return Failure("cannot write " + csvPath);
  return {true, {}};
}

}  // namespace configdb
