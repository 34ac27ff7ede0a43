// A private folder for one test: the runtime (shared region, lock, message windows), COM-port
// and server-settings folders point into it while it lives (KELMORA_RUNTIME_DIR,
// KELMORA_COM_DIR, TORVEX_CONFIG_DIR), so that tests can run side by side.
#pragma once

#include <string>

namespace testsupport {

class PrivateDirs {
 public:
  PrivateDirs();
  ~PrivateDirs();
  PrivateDirs(const PrivateDirs&) = delete;
  PrivateDirs& operator=(const PrivateDirs&) = delete;

  const std::string& root() const { return root_; }
  std::string runtime() const { return root_ + "/runtime"; }
  std::string comDir() const { return root_ + "/com"; }
  std::string config() const { return root_ + "/config"; }
  std::string settingsFile() const { return config() + "/torvex1.cfg"; }

 private:
  std::string root_;
};

}  // namespace testsupport
