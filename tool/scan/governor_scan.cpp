/*
 * Runs the governor search over the requested ports and line settings. plan lays out every try in
 * advance, and skip drops tries made pointless by a failed port or a governor already found. run
 * walks the plan with one serial port open at a time and reconfigures it only when the line
 * setting changes. found_, portFailed_ and done_ are shared by run, skip and report, so progress
 * and skipping follow the tries made so far.
 */
#include "tool/scan/governor_scan.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/serial_port.h"

namespace {

constexpr uint8_t kDataBits = 8;

platform::LineSettings SettingsOf(const ScanLine& line) {
  platform::LineSettings settings;
  settings.baudRate = line.baudRate;
  settings.parity = line.parity;
  settings.stopBits = line.stopBits == 2 ? 2 : 0;
  settings.dataBits = kDataBits;
  return settings;
}

// A port that torvex has just been asked to let go of may still be held for a moment.
constexpr int kBusyRetries = 20;
constexpr auto kBusyPause = std::chrono::milliseconds(50);

bool OpenPort(platform::SerialPort& port, const std::string& device) {
  for (int attempt = 0;; ++attempt) {
    if (port.open(device)) return true;
    // Only a busy port is retried: at most 21 opens with 20 pauses of 50 ms, about one second in
    // all.
    if ((errno != EBUSY && errno != EWOULDBLOCK) || attempt == kBusyRetries) return false;
    std::this_thread::sleep_for(kBusyPause);
  }
}

std::string SlaveText(const ScanPort& port, const ScanLine& line, int address) {
  return port.label() + " " + LineText(line) + ", address " + std::to_string(address);
}

}  // namespace

std::string DurationText(int ms) {
  constexpr int kMsPerSecond = 1000;
  constexpr int kSecondsPerMinute = 60;
  // The time is rounded up, so 1 ms shows as "0:01" and 0 ms as "0:00".
  const int seconds = (ms + kMsPerSecond - 1) / kMsPerSecond;
  const int s = seconds % kSecondsPerMinute;
  return std::to_string(seconds / kSecondsPerMinute) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

// lines_ is built from request_.filter after request_ has been moved in; this holds because
// request_ is declared first.
GovernorScan::GovernorScan(ScanRequest request) : request_(std::move(request)), lines_(ScanLines(request_.filter)) {
  portFailed_.assign(request_.ports.size(), false);
}

std::vector<GovernorScan::Try> GovernorScan::plan() const {
  std::vector<Try> tries;
  const int lastAddress = request_.allAddresses ? kLastSlave : kFirstSlave;
  // With 2 ports, 3 settings and all addresses, pass 0 makes 6 tries at address 1, and pass 1 then
  // adds 2 x 3 x 246 = 1476 more.
  for (int pass = 0; pass < (request_.allAddresses ? 2 : 1); ++pass) {
    for (size_t p = 0; p < request_.ports.size(); ++p) {
      for (size_t l = 0; l < lines_.size(); ++l) {
        const int timeoutMs = ProbeTimeoutMs(lines_[l], request_.answerMs);
        if (pass == 0) {
          tries.push_back({p, l, kFirstSlave, timeoutMs});
          continue;
        }
        for (int a = kFirstSlave + 1; a <= lastAddress; ++a) tries.push_back({p, l, a, timeoutMs});
      }
    }
  }
  return tries;
}

// A try is left out on a port that cannot be used, and, once a governor was found on a port, at
// any other setting of that port (one line has one setting) and at an address already found.
bool GovernorScan::skip(const Try& t) const {
  if (portFailed_[t.port]) return true;
  for (const FoundGovernor& found : found_) {
    if (found.port.realPath != request_.ports[t.port].realPath) continue;
    // Ports are compared by real path, so two device names for the same port share the found
    // governor.
    if (!(found.line == lines_[t.line]) || found.address == t.address) return true;
  }
  return false;
}

void GovernorScan::report(const Try& t, size_t index, const std::vector<Try>& tries) const {
  if (!onProgress) return;
  ScanProgress progress;
  progress.done = done_;
  // The total is the tries made plus those still ahead, the current one included, that would not
  // be skipped. msLeft adds their full timeouts, so it is an upper bound, not an estimate.
  progress.total = done_;
  for (size_t i = index; i < tries.size(); ++i) {
    if (skip(tries[i])) continue;
    ++progress.total;
    progress.msLeft += tries[i].timeoutMs;
  }
  progress.trying = SlaveText(request_.ports[t.port], lines_[t.line], t.address);
  progress.port = request_.ports[t.port].label();
  progress.baudRate = lines_[t.line].baudRate;
  onProgress(progress);
}

std::vector<FoundGovernor> GovernorScan::run(const std::atomic<bool>& stop) {
  const std::vector<Try> tries = plan();
  platform::SerialPort port;
  std::optional<size_t> openPort;
  std::optional<size_t> setLine;
  std::optional<size_t> refusedLine;  // of the open port
  for (size_t i = 0; i < tries.size(); ++i) {
    const Try& t = tries[i];
    if (skip(t)) continue;
    if (stop.load()) {
      stopped_ = true;
      break;
    }
    const ScanPort& target = request_.ports[t.port];
    // Changing port closes the old one and forgets its line state, so a refused setting is
    // remembered only for the port that is open.
    if (openPort != t.port) {
      port.close();
      openPort.reset();
      setLine.reset();
      refusedLine.reset();
      if (!OpenPort(port, target.device)) {
        portFailed_[t.port] = true;
        if (onNote) onNote(target.label() + ": cannot be opened (missing, in use or not permitted); skipped");
        continue;
      }
      openPort = t.port;
    }
    if (setLine != t.line) {
      // A setting the open port refused is not asked for again until another port has been opened.
      if (refusedLine == t.line) continue;
      if (!port.configure(SettingsOf(lines_[t.line]))) {
        refusedLine = t.line;
        if (onNote) onNote(target.label() + ": refuses " + LineText(lines_[t.line]));
        continue;
      }
      setLine = t.line;
    }
    report(t, i, tries);
    const ProbeOutcome outcome = ProbeGovernor(port, lines_[t.line].framing, t.address, t.timeoutMs);
    // done_ counts only the probes actually made, not skipped or refused tries.
    ++done_;
    if (outcome.governor) {
      found_.push_back({target, lines_[t.line], t.address, *outcome.governor});
      if (!request_.all) break;
    } else if (outcome.answered && onNote) {
      onNote(SlaveText(target, lines_[t.line], t.address) + ": a Modbus slave answered but did not identify as a "
             "governor (result " + std::to_string(outcome.result) + ")");
    }
  }
  return found_;
}
