// Helpers shared by the configuration database tests: a private temporary folder, files, and
// running the command-line peers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tool/model/config_database/jet_writer.h"

namespace configdb_test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

struct CommandOutput {
  int exitCode = -1;
  std::string out;  // standard output only
};

// Runs `argv` (no shell) and collects its standard output; standard error passes through.
CommandOutput RunProgram(const std::vector<std::string>& argv);

// True when `program` is found on $PATH.
bool OnPath(const std::string& program);

// The text with line breaks, quotes, backslashes and bytes outside printable ASCII escaped, for
// parameter names in test listings.
std::string Printable(const std::string& text);

// Writes a database with the writer and fails the calling test on a write error.
void WriteDatabaseFile(const std::string& path, const jet::DatabaseContents& contents);

}  // namespace configdb_test
