// brennix-poll: reads or writes a Modbus slave on a COM port through libbrennix.
#include <cstdio>
#include <string>

#include "platform/runtime.h"
#include "poll_options.h"
#include "poll_run.h"

namespace {

using poller::PollOutcome;
using poller::PollRequest;

std::string label(const PollRequest& r, std::size_t index) {
  std::string text = std::to_string(r.firstLabel + index);
  if (text.size() < static_cast<std::size_t>(r.labelDigits)) {
    text.insert(0, static_cast<std::size_t>(r.labelDigits) - text.size(), '0');
  }
  return text;
}

void printValues(const PollRequest& r, const PollOutcome& outcome) {
  const bool bits = r.request.function == 1 || r.request.function == 2;
  for (std::size_t i = 0; i < outcome.values.size(); ++i) {
    const int64_t value = outcome.values[i];
    std::printf("%s %lld", label(r, i).c_str(), static_cast<long long>(value));
    if (!bits && value > 0x7FFF && value <= 0xFFFF) {
      std::printf(" (%d)", static_cast<int>(static_cast<int16_t>(value)));
    }
    std::printf("\n");
  }
}

void printFrames(const PollRequest& r, const PollOutcome& outcome) {
  const bool ascii = r.framing == MB_FRAMING_ASCII || r.framing == MB_FRAMING_DANIELS_ASCII;
  for (bool received : {false, true}) {
    std::string text = received ? "received:" : "sent:";
    if (ascii) text += ' ';
    for (uint16_t entry : outcome.conversation) {
      if ((entry >= 256) != received) continue;
      const auto byte = static_cast<unsigned>(entry & 0xFF);
      char piece[8];
      if (!ascii) {
        std::snprintf(piece, sizeof piece, " %02X", byte);
      } else if (byte == '\r' || byte == '\n') {
        std::snprintf(piece, sizeof piece, "%s", byte == '\r' ? "\\r" : "\\n");
      } else if (byte >= 0x20 && byte < 0x7F) {
        std::snprintf(piece, sizeof piece, "%c", static_cast<char>(byte));
      } else {
        std::snprintf(piece, sizeof piece, "\\x%02X", byte);
      }
      text += piece;
    }
    std::printf("%s\n", text.c_str());
  }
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
  const PollOutcome outcome = poller::runPoll(request);
  if (!outcome.connected) {
    std::fprintf(stderr, "brennix-poll: cannot open COM%d (%s)\n", request.port,
                 platform::resolveComPort(request.port).c_str());
    return 1;
  }
  if (request.showFrames) printFrames(request, outcome);
  if (outcome.result == MB_OK && !outcome.notified) {
    std::printf("no end-of-transaction message from the library\n");
    return 1;
  }
  printValues(request, outcome);
  std::printf("%s (%d)\n", BrennixResultText(outcome.result), outcome.result);
  return outcome.result == MB_OK ? 0 : 1;
}
