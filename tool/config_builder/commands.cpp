/*
 * Carries out configdb's build and export jobs. Build reads the CSV file up to a size cap, turns
 * it into the ParmNames table, writes a password-protected database image in memory, and then
 * replaces the output file with it. Export reads the named table back and writes it as CSV. The
 * first failing step ends the job with a message that names the file involved.
 */
#include "tool/config_builder/commands.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "tool/config_builder/parmnames_csv.h"
#include "tool/model/config_database/jet_header.h"
#include "tool/model/config_database/parmnames_layout.h"

namespace configdb {

namespace {

CommandResult Failure(std::string error) { return {false, std::move(error)}; }

// The parameter-name source is a few hundred kilobytes at most.
constexpr std::size_t kMaxCsvBytes = 16u << 20;

CommandResult CannotWrite(const std::string& path, const std::string& reason) {
  return Failure("cannot write " + path + ": " + reason);
}

// Seconds since the Unix epoch, used for the database's creation date. SOURCE_DATE_EPOCH is taken
// only when its whole text parses as an integer, so an entry with trailing text such as "12x"
// falls back to the system clock.
std::int64_t CreationTime() {
  if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH")) {
    std::int64_t seconds = 0;
    const char* end = fixed + std::char_traits<char>::length(fixed);
    const auto [stop, ec] = std::from_chars(fixed, end, seconds);
    if (ec == std::errc() && stop == end) return seconds;
  }
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

CommandResult BuildDatabase(const std::string& csvPath, const std::string& outPath, const std::string& password) {
  const platform::FileRead csv = platform::readRegularFile(csvPath, kMaxCsvBytes);
  if (!csv.ok()) return Failure("cannot read " + csvPath + ": " + csv.problem);
  CsvTable table = ParmNamesFromCsv(csv.bytes);
  if (!table.ok) return Failure(csvPath + ", " + table.error);

  jet::DatabaseContents contents;
  contents.password = password;
  contents.creationDate = jet::DateFromUnixTime(CreationTime());
  contents.tables.push_back(std::move(table.table));
  const jet::WriteResult written = jet::WriteDatabase(contents);
  // The function returns before replaceFile when the image cannot be built, so an existing output
  // file is left as it was.
  if (written.error != jet::WriteError::None) return Failure(csvPath + ": " + written.detail);
  const std::string error = platform::replaceFile(
      outPath, std::string_view(reinterpret_cast<const char*>(written.bytes.data()), written.bytes.size()));
  if (!error.empty()) return CannotWrite(outPath, error);
  return {true, {}};
}

CommandResult ExportDatabase(const std::string& databasePath, const std::string& csvPath, const std::string& password) {
  const TableRead read = ReadTable(databasePath, password, kTableName);
  if (read.error != ConfigDbError::None) return Failure(read.detail);
  // TableToCsv writes nulls as empty fields, and ParmNamesFromCsv reads empty number fields back
  // as nulls, so an exported file builds the same table again.
  const std::string text = TableToCsv(read.table);
  const std::string error = platform::replaceFile(csvPath, text);
  if (!error.empty()) return CannotWrite(csvPath, error);
  return {true, {}};
}

}  // namespace configdb
