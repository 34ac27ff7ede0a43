// The texts of the server window's channel table, one row per channel.
#pragma once

#include <string>
#include <vector>

namespace torvex {

class ServerCore;

struct ChannelRow {
  std::string name;     // "Tapi", "1".."9", "MBap"
  int nameColumn = 0;   // in average character widths: 0, or 2 for the COM port numbers
  std::string sent;
  std::string received;
  std::string time;     // "%H:%M:%S" of the last reply; empty when there was none
  std::string client;   // "To: <window>"; empty when there was no reply
};

std::vector<ChannelRow> channelTable(const ServerCore& server);

// A channel's name in captions and the conversation view: "Tapi", "COM1".."COM9", "MBap".
std::string channelName(int channel);

}  // namespace torvex
