// brennix-poll: reads or writes a Modbus slave on a COM port or a Modbus TCP device through
// libbrennix.
#include <cstdio>
#include <string>

#include "frame_print.h"
#include "platform/runtime.h"
#include "poll_options.h"
#include "poll_run.h"

namespace {

using poller::PollOutcome;
using poller::PollRequest;

// Pads with leading zeros up to labelDigits; firstLabel 40001 at index 2 with 5 digits gives
// "40003", and labelDigits 0 gives no padding.
std::string label(const PollRequest& r, std::size_t index) {
  std::string text = std::to_string(r.firstLabel + index);
  if (text.size() < static_cast<std::size_t>(r.labelDigits)) {
    text.insert(0, static_cast<std::size_t>(r.labelDigits) - text.size(), '0');
  }
  return text;
}

void printValues(const PollRequest& r, const PollOutcome& outcome) {
  // Functions 1 and 2 return bits, so their values are never given a signed reading.
  const bool bits = r.request.function == 1 || r.request.function == 2;
  for (std::size_t i = 0; i < outcome.values.size(); ++i) {
    const int64_t value = outcome.values[i];
    std::printf("%s %lld", label(r, i).c_str(), static_cast<long long>(value));
    // Register values from 0x8000 to 0xFFFF also show their signed 16-bit reading, so 65535 prints
    // as "65535 (-1)"; 32-bit values above 0xFFFF are shown unsigned only.
    if (!bits && value > 0x7FFF && value <= 0xFFFF) {
      std::printf(" (%d)", static_cast<int>(static_cast<int16_t>(value)));
    }
    std::printf("\n");
  }
}

bool isAscii(uint16_t framing) {
  return framing == MB_FRAMING_ASCII || framing == MB_FRAMING_DANIELS_ASCII;
}

const char* framingName(uint16_t framing) {
  switch (framing) {
    case MB_FRAMING_ASCII: return "ascii";
    case MB_FRAMING_DANIELS_ASCII: return "daniels-ascii";
    case MB_FRAMING_DANIELS_RTU: return "daniels-rtu";
    default: return "rtu";
  }
}

// What --verbose says before the frames: where the request went and what it asked.
void describe(const PollRequest& r) {
  if (!r.tcpHost.empty()) {
    std::printf("connection: Modbus TCP %s:%u, unit %d, time-out %d ms\n", r.tcpHost.c_str(),
                r.tcpPort, r.slave, r.timeoutMs);
  } else {
    // The parity index 0..4 set by --parity picks its letter from this table, and the stop-bits
    // index 0..2 picks its text; the modulo keeps each index inside its table.
    static const char kParity[] = "NOEMS";
    static const char* const kStop[] = {"1", "1.5", "2"};
    std::printf("connection: COM%d (%s), %s, %u %u%c%s, slave %d, time-out %d ms\n", r.port,
                platform::resolveComPort(r.port).c_str(), framingName(r.framing),
                r.settings.baudRate, r.settings.dataBits, kParity[r.settings.parity % 5],
                kStop[r.settings.stopBits % 3], r.slave, r.timeoutMs);
  }
  std::printf("request: function %d, start %d, count %d\n", r.request.function,
              r.request.startRegister, r.request.count);
}

// The result line: the text and the code; an exception's text names its code already.
void printResult(int32_t result) {
  // Codes 1..255 print the text alone, since that text already carries the code; 0, negative and
  // larger codes get the number added in parentheses.
  if (result > 0 && result < 256) {
    std::printf("%s\n", BrennixResultText(result));
  } else {
    std::printf("%s (%d)\n", BrennixResultText(result), result);
  }
}

void printLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  PollRequest request;
  std::string error;
  switch (poller::parseOptions(argc, argv, request, error)) {
    case poller::ParseResult::help:
      std::fputs(poller::usageText().c_str(), stdout);
      return 0;
    case poller::ParseResult::error:
      std::fprintf(stderr, "brennix-poll: %s\n%s", error.c_str(), poller::usageText().c_str());
      return 2;
    case poller::ParseResult::ok: break;
  }
  if (request.verbose) {
    describe(request);
    // Flushed before runPoll, so the description is already out if the run fails and its failure
    // goes to stderr.
    std::fflush(stdout);
  }
  const PollOutcome outcome = poller::runPoll(request);
  // Only a failed connection ends here; once connected, the run always goes on to the output
  // below.
  if (!outcome.connected) {
    std::fprintf(stderr, "brennix-poll: %s\n", outcome.failure.c_str());
    return 1;
  }
  if (request.showFrames) printLines(poller::frameLines(outcome.conversation, isAscii(request.framing)));
  if (request.verbose) {
    // Notified but holding no bytes: the library reported the end of the transaction without any
    // conversation.
    if (outcome.notified && outcome.conversation.empty()) {
      std::printf("(no bytes reported: a TCP transaction that timed out)\n");
    }
    printLines(poller::frameDump(outcome.conversation));
  }
  // The library accepted the request, but no end message arrived within the time-out plus grace,
  // so collect filled no values; this counts as a failure.
  if (outcome.result == MB_OK && !outcome.notified) {
    std::printf("no end-of-transaction message from the library\n");
    return 1;
  }
  printValues(request, outcome);
  printResult(outcome.result);
  // Matches the usage text: 0 on success and 1 on a failed transaction; 2 is returned only by the
  // parse error above.
  return outcome.result == MB_OK ? 0 : 1;
}
