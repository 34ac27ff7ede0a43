/*
 * Redirects descriptor 2 into an anonymous memory file for the object's life; finish puts the
 * saved descriptor back and reads up to kKeptBytes from the start, keeping the text before the
 * first newline.
 */
#include "tool/model/config_database/stderr_capture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace configdb {

namespace {

// Enough for the first line of any message libmdb prints.
constexpr size_t kKeptBytes = 512;

}  // namespace

StderrCapture::StderrCapture() {
  // Flushes first so that stdio text written before the capture goes to the real standard error.
  std::fflush(stderr);
  buffer_ = memfd_create("stderr-capture", MFD_CLOEXEC);
  if (buffer_ < 0) return;
  // Asking for 3 or above keeps the saved copy off descriptors 0..2.
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  // On any failure both descriptors are closed and reset to -1, so finish later returns "" and
  // leaves standard error alone.
  if (saved_ < 0 || dup2(buffer_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    close(buffer_);
    saved_ = buffer_ = -1;
  }
}

StderrCapture::~StderrCapture() { finish(); }

std::string StderrCapture::finish() {
  // Also makes the destructor harmless after an explicit finish.
  if (buffer_ < 0) return {};
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  char text[kKeptBytes];
  // pread reads from offset 0, because the writes through descriptor 2 moved the shared file
  // offset to the end.
  const ssize_t got = pread(buffer_, text, sizeof text, 0);
  close(buffer_);
  saved_ = buffer_ = -1;
  std::string line(text, got > 0 ? static_cast<size_t>(got) : 0);
  const size_t end = line.find('\n');
  if (end != std::string::npos) line.resize(end);
  return line;
}

}  // namespace configdb
