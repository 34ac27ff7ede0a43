/*
 * Links channels 1..9 to a settings file: the constructor loads the file into them and the
 * destructor stores what they hold at that time.
 */
#include "server/core/torvex_doc.h"

#include "server/core/server_core.h"

namespace torvex {

CTorvexDoc::CTorvexDoc(ServerCore& server, std::string path)
    : server_(server), path_(std::move(path)) {
  // The result is ignored, so the channels keep their current values when the load fails.
  load(path_);
}

CTorvexDoc::~CTorvexDoc() { store(path_); }

bool CTorvexDoc::load(const std::string& path) {
  const auto loaded = loadSettingsFile(path);
  if (!loaded) return false;
  reserved_ = loaded->reserved;
  for (size_t k = 0; k < kSerialPorts; ++k) {
    // Port k of the file goes to channel k + 1, so COM1 is channel 1.
    server_.channel(static_cast<int>(k + 1)).setConfig(loaded->ports[k]);
  }
  return true;
}

bool CTorvexDoc::store(const std::string& path) const {
  return storeSettingsFile(path, contents());
}

SettingsFileContents CTorvexDoc::contents() const {
  SettingsFileContents contents;
  contents.reserved = reserved_;
  for (size_t k = 0; k < kSerialPorts; ++k) {
    contents.ports[k] = server_.channel(static_cast<int>(k + 1)).config();
  }
  return contents;
}

}  // namespace torvex
