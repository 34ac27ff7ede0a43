// The scan's progress on standard error. On a terminal: one line redrawn in place, a bar, the
// share done, what is being tried and the time left at most. Elsewhere (a log, a pipe): a line
// whenever the scan moves to another port or speed.
#pragma once

#include <cstdio>
#include <string>

#include "tool/scan/governor_scan.h"

class ScanProgressBar {
 public:
  explicit ScanProgressBar(std::FILE* out);
  void show(const ScanProgress& progress);
  // Ends the redrawn line before other output follows.
  void finish();

 private:
  std::FILE* out_;
  bool terminal_;
  bool drawn_ = false;
  std::string lastStage_;
};
