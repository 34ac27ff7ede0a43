// A scripted stand-in for libbrennix that behaves like it where the channels can tell (ids,
// busy flag, result codes) and records every call.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "server/core/modbus_library.h"

namespace torvex::test {

// Connections are ids in open_, each new one the lowest free number from 1 to MB_CONNECTIONS. One
// busy flag covers every id: a poll, write or transparent write that starts sets it, and
// finishTransaction or any closeConnection clears it. While busy is set, starts and modbusResponse
// answer MB_ERR_BUSY. Connects, hooks, closes, starts and dials are named in calls; the response,
// debug, line-device and connectFailure queries are not.
class FakeLibrary : public ModbusLibrary {
 public:
  // Script.
  bool connectFails = false;
  std::string connectFailureReason = "no such device";  // given for a failed serial connect
  int32_t startResult = MB_OK;  // what PollMODBUS, WriteMODBUS, WriteTransparentString return
  int32_t responseResult = MB_OK;
  // 128 recognisable words; modbusResponse copies at most 128 of them.
  std::vector<uint16_t> responseValues = std::vector<uint16_t>(128, 0xEEEE);
  std::vector<uint8_t> transparentAnswer;
  int32_t lineDevices = 0;
  int32_t dialResult = -1;
  std::vector<uint16_t> debugRing = std::vector<uint16_t>(MB_DEBUG_RING_ENTRIES, 0);

  // Record.
  std::vector<std::string> calls;
  // Every id passed to closeConnection is recorded, in order, whether or not it was open.
  std::vector<int32_t> closed;
  ModbusRequest lastRequest{};
  std::vector<uint16_t> lastWritten;
  std::vector<uint8_t> lastText;
  SerialSettings lastSettings{};
  int32_t lastTimeout = 0;
  // Stays -1 until a serial connect records its port.
  int32_t lastPort = -1;
  uint32_t lastTcpAddress = 0;
  TcpConnectParams lastTcp{};
  DialRequest lastDial{};
  std::vector<uint32_t> hooks;  // message numbers hooked
  bool busy = false;

  // The transaction ends (the worker would clear busy before posting the notification).
  void finishTransaction() { busy = false; }
  size_t count(const std::string& call) const {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
  }

  int32_t connectRtu(int32_t port, int32_t timeoutMs, const SerialSettings& settings) override {
    calls.push_back("connectRtu");
    return connect(port, timeoutMs, settings);
  }
  int32_t connectAscii(int32_t port, int32_t timeoutMs, const SerialSettings& settings) override {
    calls.push_back("connectAscii");
    return connect(port, timeoutMs, settings);
  }
  int32_t connectTcp(uint32_t address, const TcpConnectParams& params) override {
    calls.push_back("connectTcp");
    lastTcpAddress = address;
    lastTcp = params;
    return open();
  }
  // The message is recorded even when the hook fails; the hook succeeds only for an open id.
  int32_t hookRspNotification(int32_t id, BrennixWindow, uint32_t message, uint32_t) override {
    calls.push_back("hook");
    hooks.push_back(message);
    return open_.count(id) != 0 ? MB_OK : MB_ERR_INVALID_ID;
  }
  int32_t closeConnection(int32_t id) override {
    calls.push_back("close");
    closed.push_back(id);
    // A close ends any transaction, even one on another id, because busy is shared.
    busy = false;
    return open_.erase(id) != 0 ? MB_OK : MB_ERR_INVALID_ID;
  }
  // The request is recorded before start checks the id, so lastRequest holds it even when the
  // start is refused.
  int32_t pollModbus(int32_t id, const ModbusRequest& request) override {
    calls.push_back("poll");
    lastRequest = request;
    return start(id);
  }
  int32_t writeModbus(int32_t id, const ModbusRequest& request, const void* values) override {
    calls.push_back("write");
    lastRequest = request;
    // Copies request.count words from values: a count of 2 takes 4 bytes.
    lastWritten.assign(request.count, 0);
    if (request.count > 0) {
      std::memcpy(lastWritten.data(), values, request.count * sizeof(uint16_t));
    }
    return start(id);
  }
  // Hands back the request recorded by the last poll or write and at most 128 words of
  // responseValues, then the scripted responseResult. An unknown id or a running transaction
  // returns an error before anything is copied.
  int32_t modbusResponse(int32_t id, ModbusRequest& request, void* values,
                         uint16_t count) override {
    if (open_.count(id) == 0) return MB_ERR_INVALID_ID;
    if (busy) return MB_ERR_BUSY;
    request = lastRequest;
    if (values != nullptr) {
      std::memcpy(values, responseValues.data(), 2 * std::min<size_t>(count, 128));
    }
    return responseResult;
  }
  int32_t writeTransparentString(int32_t id, uint16_t length, const uint8_t* bytes) override {
    calls.push_back("writeTransparent");
    // The text is recorded before the length check, so over-long text still appears in lastText.
    lastText.assign(bytes, bytes + length);
    if (length > MB_TRANSPARENT_MAX) return MB_ERR_INVALID_ID;
    return start(id);
  }
  int32_t readTransparentResponse(int32_t id, uint16_t& length, uint8_t* buffer,
                                  uint16_t size) override {
    if (open_.count(id) == 0) return MB_ERR_INVALID_ID;
    // The answer is cut to the caller's buffer: a 9-byte answer into a 4-byte buffer gives length
    // 4.
    length = static_cast<uint16_t>(std::min<size_t>(size, transparentAnswer.size()));
    if (length > 0) std::memcpy(buffer, transparentAnswer.data(), length);
    return MB_OK;
  }
  int32_t readDebugData(int32_t id, uint16_t* entries, int32_t start, int32_t count) override {
    if (open_.count(id) == 0 || start < 0 || start >= MB_DEBUG_RING_ENTRIES) return 0;
    // Reads wrap around the ring: start MB_DEBUG_RING_ENTRIES - 1 with count 2 gives the last
    // entry, then entry 0. An unknown id or a start outside the ring reads nothing and returns 0.
    for (int32_t i = 0; i < count; ++i) entries[i] = debugRing[(start + i) % MB_DEBUG_RING_ENTRIES];
    return count;
  }
  int32_t numberOfLineDevices() override { return lineDevices; }
  int32_t getLineDeviceName(int32_t, char* buffer, uint16_t size) override {
    // Every line device is named "modem", cut to the buffer size.
    std::snprintf(buffer, size, "modem");
    return 0;
  }
  int32_t dialCall(int32_t, const DialRequest& request) override {
    calls.push_back("dial");
    lastDial = request;
    return dialResult;
  }
  std::string connectFailure(int32_t) override {
    return connectFails ? connectFailureReason : std::string();
  }

  // Makes `id` a connection the library knows (a modem call that came up).
  void openExternally(int32_t id) { open_.insert(id); }

 private:
  int32_t connect(int32_t port, int32_t timeoutMs, const SerialSettings& settings) {
    lastPort = port;
    lastTimeout = timeoutMs;
    lastSettings = settings;
    // Only ports 1 to 9 connect. The port, time-out and settings are recorded even when the
    // connect fails.
    if (connectFails || port < 1 || port > 9) return -1;
    return open();
  }
  int32_t open() {
    if (connectFails) return -1;
    // Takes the lowest free id; with all MB_CONNECTIONS ids open it returns -1.
    for (int32_t id = 1; id <= MB_CONNECTIONS; ++id) {
      if (open_.insert(id).second) return id;
    }
    return -1;
  }
  int32_t start(int32_t id) {
    // Checks run in order: unknown id, then busy, then the scripted startResult. Only a start that
    // passes all three sets busy.
    if (open_.count(id) == 0) return MB_ERR_INVALID_ID;
    if (busy) return MB_ERR_BUSY;
    if (startResult != MB_OK) return startResult;
    busy = true;
    return MB_OK;
  }
  std::set<int32_t> open_;
};

}  // namespace torvex::test
