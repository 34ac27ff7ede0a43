// A connection of libbrennix used the way the server uses it: connect, hook the response
// notification to a message window, start one transaction, wait for the notification, collect
// the result with MODBUSResponse.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brennix/brennix.h"
#include "platform/message_window.h"

namespace testsupport {

struct Outcome {
  int32_t started = -1;   // result of PollMODBUS / WriteMODBUS
  bool notified = false;  // the response message arrived
  int32_t status = -1;    // MODBUSResponse
  std::vector<uint16_t> values;
  uint32_t lParam = 0;                 // bytes sent plus received
  std::vector<uint16_t> conversation;  // ReadDebugData(wParam, lParam)
  ModbusRequest echoed{};              // request copied back by MODBUSResponse
};

class LibraryLink {
 public:
  // `framing` is MB_FRAMING_RTU or MB_FRAMING_ASCII; the line runs at 19200 baud, 8N1, unless
  // `settings` says otherwise. Null with `error` set on failure.
  static std::unique_ptr<LibraryLink> open(uint16_t framing, int port, int timeoutMs,
                                           std::string& error,
                                           const SerialSettings* settings = nullptr);
  ~LibraryLink();
  LibraryLink(const LibraryLink&) = delete;
  LibraryLink& operator=(const LibraryLink&) = delete;

  int32_t id() const { return id_; }
  uint32_t responseMessage() const { return responseMessage_; }

  Outcome read(uint8_t function, uint16_t startRegister, uint16_t count, uint8_t slave = 1);
  Outcome write(uint8_t function, uint16_t startRegister, const std::vector<uint16_t>& values,
                uint8_t slave = 1);

 private:
  LibraryLink() = default;
  Outcome finish(int32_t started, uint16_t count);

  std::unique_ptr<platform::MessageWindow> window_;
  int32_t id_ = -1;
  int timeoutMs_ = 0;
  uint32_t responseMessage_ = 0;
};

}  // namespace testsupport
