// The server's document: the serial settings of COM1..COM9, read from the settings file when the
// document is created and written back when it is destroyed.
#pragma once

#include <cstdint>
#include <string>

#include "server/core/settings_file.h"

namespace torvex {

class ServerCore;

class CTorvexDoc {
 public:
  // Loads `path` into channels 1..9; a missing or invalid file leaves their values, silently.
  CTorvexDoc(ServerCore& server, std::string path);
  // Stores the channels' values into the path it was created with; failures are silent.
  ~CTorvexDoc();
  CTorvexDoc(const CTorvexDoc&) = delete;
  CTorvexDoc& operator=(const CTorvexDoc&) = delete;

  const std::string& path() const { return path_; }

  // Loads another file into the channels (the open key). False when it is not a settings file.
  bool load(const std::string& path);
  // Stores the channels' values into another file (the save key).
  bool store(const std::string& path) const;

 private:
  SettingsFileContents contents() const;

  ServerCore& server_;
  std::string path_;
  uint16_t reserved_ = 0;  // read from the file and written back unchanged
};

}  // namespace torvex
