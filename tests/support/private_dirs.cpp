/*
 * Creates a unique folder under /tmp with runtime, com and config subfolders and points three
 * environment variables at them; the destructor unsets the variables and removes the folder.
 */
#include "private_dirs.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

namespace {
// Index i here matches index i in the constructor's folders array.
constexpr const char* kVariables[] = {"KELMORA_RUNTIME_DIR", "KELMORA_COM_DIR", "TORVEX_CONFIG_DIR"};
}  // namespace

PrivateDirs::PrivateDirs() {
  char pattern[] = "/tmp/kelmora-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  // If mkdtemp fails, root_ is empty: no folder is created, but the variables are still set.
  root_ = made ? made : "";
  const std::string folders[] = {runtime(), comDir(), config()};
  for (size_t i = 0; i < std::size(folders); ++i) {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::create_directories(folders[i], ignored);
    setenv(kVariables[i], folders[i].c_str(), 1);
  }
}

PrivateDirs::~PrivateDirs() {
  for (const char* variable : kVariables) unsetenv(variable);
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

}  // namespace testsupport
