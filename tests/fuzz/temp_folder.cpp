/*
 * Creates one private folder per process on first use, under TMPDIR or else /tmp, with runtime,
 * com and config subfolders, and points three environment variables at them. writeTempFile puts
 * input files there. The static Folder's destructor removes the whole tree when the process ends
 * normally.
 */
#include "temp_folder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {

class Folder {
 public:
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/kelmora-fuzz-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so pattern holds the real folder name afterwards; a
    // failure aborts because no target can run without the folder.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    for (const char* sub : {"runtime", "com", "config"}) {
      std::filesystem::create_directories(path_ + "/" + sub);
    }
    ::setenv("KELMORA_RUNTIME_DIR", (path_ + "/runtime").c_str(), 1);
    ::setenv("KELMORA_COM_DIR", (path_ + "/com").c_str(), 1);
    ::setenv("TORVEX_CONFIG_DIR", (path_ + "/config").c_str(), 1);
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string& tempFolder() {
  static const Folder folder;
  return folder.path();
}

std::string writeTempFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = tempFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) std::abort();
  return path;
}

}  // namespace fuzz
