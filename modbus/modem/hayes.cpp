/*
 * Turns modem traffic into result codes. send appends CR and must write the whole command within
 * one second. awaitAnswer reads one byte at a time into line_ until CR or LF, then returns the
 * first line that is a result code and skips any other line. line_ belongs to the ModemLine, so a
 * partial line left by a time-out carries over to the next awaitAnswer. HangUpNotice keeps a short
 * tail of data-mode bytes between feeds so that a NO CARRIER split across pieces is still found.
 */
#include "modem/hayes.h"

#include <chrono>
#include <cstring>

namespace brennix {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kNoCarrier = "NO CARRIER";
constexpr size_t kLongestLine = 80;  // longer lines are no result codes: dropped
constexpr int kSendLimitMs = 1000;

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

int msUntil(Clock::time_point deadline) {
  // Rounded up, so a deadline 0.3 ms away still gives a 1 ms wait rather than 0; a deadline that
  // has passed gives 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::optional<ModemAnswer> resultCode(std::string_view line) {
  if (line == "OK") return ModemAnswer::Ok;
  if (line == "CONNECT" || startsWith(line, "CONNECT ")) return ModemAnswer::Connect;
  if (line == "BUSY") return ModemAnswer::Busy;
  if (line == kNoCarrier) return ModemAnswer::NoCarrier;
  if (line == "NO DIALTONE" || line == "NO DIAL TONE") return ModemAnswer::NoDialtone;
  if (line == "NO ANSWER") return ModemAnswer::NoAnswer;
  if (line == "ERROR") return ModemAnswer::Error;
  return std::nullopt;
}

std::optional<std::string> dialNumber(const char* field, size_t size) {
  if (field == nullptr) return std::nullopt;
  const void* end = std::memchr(field, '\0', size);
  if (end == nullptr || end == field) return std::nullopt;
  const std::string number(field, static_cast<const char*>(end));
  if (number.find_first_not_of("0123456789*#,WwPpTt!@ -().") != std::string::npos) {
    return std::nullopt;
  }
  return number;
}

bool ModemLine::send(std::string_view command) {
  std::string text(command);
  text += '\r';
  const std::optional<size_t> written =
      io_.write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), kSendLimitMs);
  return written && *written == text.size();
}

ModemAnswer ModemLine::awaitAnswer(int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    uint8_t byte = 0;
    const std::optional<size_t> got = io_.read(&byte, 1, msUntil(deadline));
    // Each read waits only for what is left of the one deadline; no result from read becomes
    // Aborted, and zero bytes become TimedOut.
    if (!got) return ModemAnswer::Aborted;
    if (*got == 0) return ModemAnswer::TimedOut;
    if (byte != '\r' && byte != '\n') {
      if (line_.size() < kLongestLine) line_ += static_cast<char>(byte);
      continue;
    }
    const std::string line = std::move(line_);
    line_.clear();
    if (const std::optional<ModemAnswer> answer = resultCode(line)) return *answer;
  }
}

bool ModemLine::command(std::string_view command, int timeoutMs) {
  return send(command) && awaitAnswer(timeoutMs) == ModemAnswer::Ok;
}

bool HangUpNotice::feed(const uint8_t* bytes, size_t length) {
  tail_.append(reinterpret_cast<const char*>(bytes), length);
  const bool found = tail_.find(kNoCarrier) != std::string::npos;
  // Keep just enough to find the text when it straddles two pieces.
  if (tail_.size() >= kNoCarrier.size()) tail_.erase(0, tail_.size() - (kNoCarrier.size() - 1));
  return found;
}

}  // namespace brennix
