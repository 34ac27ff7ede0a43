// The recent traffic of one channel, as the library's conversation ring gives it after each
// transaction: sent bytes as 0..255, received bytes as 256..511.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace torvex {

struct Conversation {
  std::time_t time = 0;
  std::vector<uint16_t> entries;
};

class ConversationLog {
 public:
  static constexpr size_t kKept = 16;  // conversations kept per channel

  void add(std::time_t time, std::span<const uint16_t> entries);
  const std::deque<Conversation>& conversations() const { return conversations_; }

 private:
  std::deque<Conversation> conversations_;
};

// "HH:MM:SS" in local time: the stamp of the log's lines and of a channel's last transaction.
std::string clockText(std::time_t time);

// One line per run of bytes in one direction: "HH:MM:SS > 01 03 00 00" for sent bytes,
// "HH:MM:SS < 01 03 02 ..." for received ones.
std::vector<std::string> formatConversation(const Conversation& conversation);

}  // namespace torvex
