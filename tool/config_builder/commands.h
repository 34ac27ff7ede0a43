// The two jobs of the `configdb` program.
#pragma once

#include <string>

namespace configdb {

struct CommandResult {
  bool ok = false;
  std::string error;
};

// Builds the database at `outPath` from the CSV file, protected with `password`. The file is
// written under a temporary name and renamed, so a failed build leaves no half-written database.
// The creation date is now, or $SOURCE_DATE_EPOCH when set (reproducible builds).
CommandResult BuildDatabase(const std::string& csvPath, const std::string& outPath, const std::string& password);

// Writes the table "ParmNames" of the database as CSV.
CommandResult ExportDatabase(const std::string& databasePath, const std::string& csvPath, const std::string& password);

}  // namespace configdb
