// Keeps what a library prints on standard error (libmdb reports damaged pages there) out of the
// user's terminal while it runs, so that the caller can report it in its own words.
#pragma once

#include <string>

namespace configdb {

class StderrCapture {
 public:
  // Points file descriptor 2 at a private buffer until the capture ends.
  StderrCapture();
  ~StderrCapture();  // restores standard error; what was captured is dropped
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Restores standard error and returns the first line captured ("" when nothing was printed).
  std::string finish();

 private:
  int saved_ = -1;   // the real standard error while capturing
  int buffer_ = -1;  // memory file receiving what is printed meanwhile
};

}  // namespace configdb
