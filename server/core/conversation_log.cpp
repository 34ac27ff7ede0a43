/*
 * Keeps the last kKept conversations of a channel and turns each one into hex lines stamped with
 * local time.
 */
#include "server/core/conversation_log.h"

#include <cstdio>

namespace torvex {

namespace {

// Entries at or above this value are received bytes; the low byte holds the byte's value.
constexpr uint16_t kReceivedBase = 256;

}  // namespace

std::string clockText(std::time_t time) {
  std::tm local{};
  // localtime_r is the reentrant form, so calls on different threads do not share a result buffer.
  localtime_r(&time, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

void ConversationLog::add(std::time_t time, std::span<const uint16_t> entries) {
  // An empty transaction is not logged.
  if (entries.empty()) return;
  conversations_.push_back({time, {entries.begin(), entries.end()}});
  // The oldest conversation is dropped as soon as more than kKept are held.
  if (conversations_.size() > kKept) conversations_.pop_front();
}

std::vector<std::string> formatConversation(const Conversation& conversation) {
  std::vector<std::string> lines;
  const std::string stamp = clockText(conversation.time);
  bool lastReceived = false;
  for (size_t i = 0; i < conversation.entries.size(); ++i) {
    const uint16_t entry = conversation.entries[i];
    const bool received = entry >= kReceivedBase;
    // A new line starts at the first byte and at each change of direction. For example, entries
    // 0x01, 0x03, 0x102 give "... > 01 03" and "... < 02".
    if (i == 0 || received != lastReceived) {
      lines.push_back(stamp + (received ? " <" : " >"));
      lastReceived = received;
    }
    // Room for a space, two digits and the terminator.
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", entry & 0xFF);
    lines.back() += hex;
  }
  return lines;
}

}  // namespace torvex
