// One of the server's eleven channels (0 modem line, 1..9 COM1..COM9, 10 Modbus TCP): a
// first-in-first-out queue of client requests, at most one library transaction at a time, the
// replies, and the counters the server window shows.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <string>

#include "server/core/channel_config.h"
#include "server/core/channel_host.h"
#include "server/core/conversation_log.h"
#include "server/core/modbus_library.h"
#include "server/core/queued_request.h"

namespace torvex {

// Window messages the library posts to the server's main window.
constexpr uint32_t kConnectionMessage = 0x0464;    // modem call and TCP connection events
constexpr uint32_t kResponseMessageBase = 0x0465;  // + channel: that channel's transaction ended

class CModbusChannel {
 public:
  using Clock = std::chrono::steady_clock;

  CModbusChannel(int number, ModbusLibrary& library, ChannelHost& host);
  ~CModbusChannel();  // closes the connection; queued requests go unanswered
  CModbusChannel(const CModbusChannel&) = delete;
  CModbusChannel& operator=(const CModbusChannel&) = delete;

  int number() const { return number_; }
  bool isTcp() const { return isTcp_; }
  bool isSerial() const {
    return number_ >= protocol::kFirstSerialChannel && number_ <= protocol::kLastSerialChannel;
  }
  // True after the port failed under its connection, until it opens again.
  bool portLost() const { return portLost_; }
  int32_t handle() const { return handle_; }
  bool inFlight() const { return inFlight_; }
  size_t queued() const { return queue_.size(); }
  bool dialPending() const { return pendingDial_ != nullptr; }

  ChannelConfig config() const;
  void setConfig(const ChannelConfig& config);

  // A client's request: appended to the queue, started when the channel is idle.
  void enqueue(const protocol::MessageRecord& message, platform::WindowHandle client);
  // The library's notification that this channel's transaction has ended.
  void onLibraryResponse(uint32_t conversationStart, uint32_t conversationLength);
  // A connection event of the library. Channel 0: a modem call (state 1 connected, 2 failed
  // or dropped). Channel 10: state 4, the device has closed the TCP connection. `connection`
  // names the library connection; events of a connection the channel no longer holds are
  // ignored.
  void onCallState(uint32_t state, uint32_t connection);

  void dropConnection();
  // Closes the connection so that the next transaction connects with new settings. A
  // transaction in flight is answered at once as failed (unknown connection) and the queue goes
  // on.
  void reconnectWithNewSettings();

  // Closes a serial port that has an open connection and no transaction running or waiting, and
  // whose last transaction ended at least `idle` before `now`, so that other programs can use
  // it; the next request opens it again. True when it was closed.
  bool closeIfIdle(Clock::time_point now, Clock::duration idle);

  void resetCounters();
  uint32_t sentCount() const { return sentCount_; }
  uint32_t receivedCount() const { return receivedCount_; }
  std::time_t lastTime() const { return lastTime_; }
  platform::WindowHandle lastClient() const { return lastClient_; }
  const ConversationLog& conversations() const { return conversations_; }

 private:
  void startQueued();
  void startNext();
  void openChannel(CQueuedRequest& entry);
  void dialModem(CQueuedRequest& entry);
  void onModemEvent(uint32_t state, int32_t connection);
  void hangUp();
  void dropAndFailInFlight();
  void startRead(CQueuedRequest& entry);
  void startWrite(CQueuedRequest& entry);
  void startTransparent(CQueuedRequest& entry);
  void startFramed(CQueuedRequest& entry);
  void sendText(CQueuedRequest& entry, const uint8_t* bytes, size_t length);
  void failAtOnce(CQueuedRequest& entry, int32_t result);

  bool transactionRunning();
  void collect(CQueuedRequest& entry);
  void collectData(protocol::MessageRecord& message);
  void collectTransparent(protocol::MessageRecord& message);
  void collectFramed(protocol::MessageRecord& message);
  void recordConversation(uint32_t start, uint32_t length);

  bool ensureConnected(CQueuedRequest& entry);
  int32_t noteResult(int32_t result);
  void openConnection();
  void reply(CQueuedRequest& entry);
  void changed() { host_.channelChanged(number_); }

  const int number_;
  const bool isTcp_;
  ModbusLibrary& library_;
  ChannelHost& host_;

  int32_t handle_ = -1;
  uint8_t tcpAddress_[4] = {};
  SerialSettings settings_;
  bool isRtu_;
  int32_t timeoutMs_;
  std::deque<std::unique_ptr<CQueuedRequest>> queue_;
  bool inFlight_ = false;
  Clock::time_point lastUse_{};
  bool portLost_ = false;
  std::string openFailure_;  // why the port did not open at the last try ("" = it did)
  std::unique_ptr<CQueuedRequest> pendingDial_;
  int32_t dialId_ = -1;  // the library connection of the call being dialed or up
  // Per connection id: ends of calls hung up here that the library has yet to announce. Until
  // that announcement every event of the id belongs to the old call, even when a new call has
  // been given the same id meanwhile.
  std::array<uint8_t, MB_CONNECTIONS + 1> unannouncedEnds_{};

  uint32_t sentCount_ = 0;
  uint32_t receivedCount_ = 0;
  std::time_t lastTime_ = 0;
  platform::WindowHandle lastClient_ = 0;
  ConversationLog conversations_;
};

}  // namespace torvex
