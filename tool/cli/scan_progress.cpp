/*
 * Draws the scan's progress. On a terminal it redraws one line with a bar, the percent done, the
 * current try and the time left. Elsewhere it prints a line only when the port or baud rate
 * changes. finish clears a drawn line so that other output starts on a clean line.
 */
#include "tool/cli/scan_progress.h"

#include <unistd.h>

namespace {

constexpr int kBarWidth = 24;
constexpr int kPercent = 100;

}  // namespace

// Whether the stream is a terminal is decided once, here, and picks the output style for every
// later show.
ScanProgressBar::ScanProgressBar(std::FILE* out) : out_(out), terminal_(isatty(fileno(out)) == 1) {}

void ScanProgressBar::show(const ScanProgress& p) {
  // Integer percent, rounded down, and 0 when total is zero, with no division. Example: 7 of 30
  // tries gives 700/30 = 23.
  const int percent = p.total > 0 ? p.done * kPercent / p.total : 0;
  const std::string left = "at most " + DurationText(p.msLeft) + " left";
  if (!terminal_) {
    const std::string stage = p.port + " at " + std::to_string(p.baudRate) + " baud";
    // Tries on the same port and speed print only once.
    if (stage == lastStage_) return;
    lastStage_ = stage;
    std::fprintf(out_, "kelmora: scanning %s (%d of %d tries, %s)\n", stage.c_str(), p.done, p.total, left.c_str());
    std::fflush(out_);
    return;
  }
  // Example: 7 of 30 tries fills 7*24/30 = 5 of the 24 cells with '#'.
  const int filled = p.total > 0 ? p.done * kBarWidth / p.total : 0;
  const std::string bar = std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kBarWidth - filled), '.');
  // "\r" goes back to the start of the line and ESC[K clears to its end, so each call overwrites
  // the one before.
  std::fprintf(out_, "\r\033[K[%s] %3d%% %s, %s", bar.c_str(), percent, p.trying.c_str(), left.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void ScanProgressBar::finish() {
  if (!drawn_) return;
  std::fprintf(out_, "\r\033[K");
  std::fflush(out_);
  drawn_ = false;
}
