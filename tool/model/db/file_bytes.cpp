/*
 * Reads a file whole, in 64 KiB chunks, into `bytes`; the unique_ptr closes the FILE on every
 * return, and the result is true only when the open succeeded and no read error occurred.
 */
#include "tool/model/db/file_bytes.h"

#include <cstdio>
#include <memory>

namespace jet {

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  // Cleared only after a successful open, so a failed open leaves `bytes` as it was.
  bytes.clear();
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
  return std::ferror(file.get()) == 0;
}

}  // namespace jet
