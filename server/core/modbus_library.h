// The library functions the channels call, behind an interface so that the channel logic can be
// driven by a scripted library in tests. BrennixLibrary forwards to libbrennix.
#pragma once

#include <cstdint>
#include <string>

#include "brennix/brennix.h"

namespace torvex {

// CModbusChannel holds a reference to this interface and calls nothing else of the library.
// Connection ids below 0 mean failure, and results are compared with MB_OK and the MB_ERR codes.
class ModbusLibrary {
 public:
  virtual ~ModbusLibrary() = default;

  // Returns the new connection id (0 or more) or a negative failure. The channel then hooks the
  // response notification itself and, on failure, asks connectFailure for the reason.
  virtual int32_t connectRtu(int32_t port, int32_t timeoutMs, const SerialSettings& settings) = 0;
  virtual int32_t connectAscii(int32_t port, int32_t timeoutMs, const SerialSettings& settings) = 0;
  // The channel passes the request's four address bytes unchanged as the address, with the window
  // and messages in params.
  virtual int32_t connectTcp(uint32_t address, const TcpConnectParams& params) = 0;
  // The library posts `message` to `window` when a transaction on `id` ends. The channel uses
  // kResponseMessageBase plus its number.
  virtual int32_t hookRspNotification(int32_t id, BrennixWindow window, uint32_t message,
                                      uint32_t userValue) = 0;
  virtual int32_t closeConnection(int32_t id) = 0;
  // pollModbus and writeModbus only start a transaction, whose end comes as a notification. A
  // result other than MB_OK makes the channel answer the request as failed at once.
  virtual int32_t pollModbus(int32_t id, const ModbusRequest& request) = 0;
  virtual int32_t writeModbus(int32_t id, const ModbusRequest& request, const void* values) = 0;
  // Fetches the ended transaction's result. With no values and count 0 the channel uses it to test
  // whether a transaction still runs (MB_ERR_BUSY).
  virtual int32_t modbusResponse(int32_t id, ModbusRequest& request, void* values,
                                 uint16_t count) = 0;
  virtual int32_t writeTransparentString(int32_t id, uint16_t length, const uint8_t* bytes) = 0;
  // Sets `length` to the answer's length, which the channel clamps to `size` itself.
  virtual int32_t readTransparentResponse(int32_t id, uint16_t& length, uint8_t* buffer,
                                          uint16_t size) = 0;
  // Returns how many entries were copied; 0 or less is taken as nothing.
  virtual int32_t readDebugData(int32_t id, uint16_t* entries, int32_t start, int32_t count) = 0;
  virtual int32_t numberOfLineDevices() = 0;
  virtual int32_t getLineDeviceName(int32_t device, char* buffer, uint16_t size) = 0;
  // Returns the call's connection id, or a negative failure; the call's progress comes later as
  // connection events for that id.
  virtual int32_t dialCall(int32_t device, const DialRequest& request) = 0;
  // Why the last serial connect of COM<port> failed ("" when it did not).
  virtual std::string connectFailure(int32_t port) = 0;
};

class BrennixLibrary final : public ModbusLibrary {
 public:
  int32_t connectRtu(int32_t port, int32_t timeoutMs, const SerialSettings& settings) override;
  int32_t connectAscii(int32_t port, int32_t timeoutMs, const SerialSettings& settings) override;
  int32_t connectTcp(uint32_t address, const TcpConnectParams& params) override;
  int32_t hookRspNotification(int32_t id, BrennixWindow window, uint32_t message,
                              uint32_t userValue) override;
  int32_t closeConnection(int32_t id) override;
  int32_t pollModbus(int32_t id, const ModbusRequest& request) override;
  int32_t writeModbus(int32_t id, const ModbusRequest& request, const void* values) override;
  int32_t modbusResponse(int32_t id, ModbusRequest& request, void* values,
                         uint16_t count) override;
  int32_t writeTransparentString(int32_t id, uint16_t length, const uint8_t* bytes) override;
  int32_t readTransparentResponse(int32_t id, uint16_t& length, uint8_t* buffer,
                                  uint16_t size) override;
  int32_t readDebugData(int32_t id, uint16_t* entries, int32_t start, int32_t count) override;
  int32_t numberOfLineDevices() override;
  int32_t getLineDeviceName(int32_t device, char* buffer, uint16_t size) override;
  int32_t dialCall(int32_t device, const DialRequest& request) override;
  std::string connectFailure(int32_t port) override;
};

}  // namespace torvex
