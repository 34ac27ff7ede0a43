/*
 * Builds the channel table's display texts from each channel's counters and last transaction, and
 * names the channels: the modem and TCP channels have fixed names, and the others are "COM" plus
 * their index.
 */
#include "server/core/channel_table.h"

#include "server/core/conversation_log.h"
#include "server/core/server_core.h"

namespace torvex {

std::string channelName(int channel) {
  if (channel == protocol::kModemChannel) return "Tapi";
  if (channel == protocol::kTcpChannel) return "MBap";
  return "COM" + std::to_string(channel);
}

std::vector<ChannelRow> channelTable(const ServerCore& server) {
  std::vector<ChannelRow> rows;
  for (int i = 0; i < protocol::kChannelCount; ++i) {
    const CModbusChannel& channel = server.channel(i);
    ChannelRow row;
    const bool serial = i != protocol::kModemChannel && i != protocol::kTcpChannel;
    // Serial rows show the bare number, indented by two character widths; for example, channel 3
    // gives "3" at column 2.
    row.name = serial ? std::to_string(i) : channelName(i);
    row.nameColumn = serial ? 2 : 0;
    row.sent = std::to_string(channel.sentCount());
    row.received = std::to_string(channel.receivedCount());
    // A last time of 0 means there has been no transaction yet, so time and client stay empty.
    if (channel.lastTime() != 0) {
      row.time = clockText(channel.lastTime());
      row.client = "To: " + std::to_string(channel.lastClient());
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace torvex
