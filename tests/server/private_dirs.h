// A private runtime, COM-port and settings folder for one test, so that tests can run side by
// side: the shared region, the lock, the message windows and the settings file are its own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace torvex::test {

class PrivateDirs {
 public:
  PrivateDirs() {
    char pattern[] = "/tmp/torvex-test-XXXXXX";
    root_ = ::mkdtemp(pattern);
    std::filesystem::create_directories(runtime());
    std::filesystem::create_directories(com());
    std::filesystem::create_directories(config());
    ::setenv("KELMORA_RUNTIME_DIR", runtime().c_str(), 1);
    ::setenv("KELMORA_COM_DIR", com().c_str(), 1);
    ::setenv("TORVEX_CONFIG_DIR", config().c_str(), 1);
  }
  ~PrivateDirs() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  PrivateDirs(const PrivateDirs&) = delete;
  PrivateDirs& operator=(const PrivateDirs&) = delete;

  std::string root() const { return root_; }
  std::string runtime() const { return root_ + "/runtime"; }
  std::string com() const { return root_ + "/com"; }
  std::string config() const { return root_ + "/config"; }
  std::string settingsFile() const { return config() + "/torvex1.cfg"; }

 private:
  std::string root_;
};

}  // namespace torvex::test
