/*
 * Wraps each exported C function of the Brennix library in a BrennixLibrary method, turning
 * references into the pointers the C calls take and passing their int32 results back unchanged.
 * Connections are made through the RTU, ASCII or TCP connect calls, and answers are signalled to a
 * window through HookRspNotification. The Modbus, transparent and debug calls act on a connection
 * id, and the dial call acts on a line device. connectFailure alone converts its result, returning
 * a port's failure reason as a string.
 */
#include "server/core/modbus_library.h"

#include "server/protocol/message_record.h"

namespace torvex {

int32_t BrennixLibrary::connectRtu(int32_t port, int32_t timeoutMs,
                                   const SerialSettings& settings) {
  return ConnectRTU(port, timeoutMs, &settings);
}

int32_t BrennixLibrary::connectAscii(int32_t port, int32_t timeoutMs,
                                     const SerialSettings& settings) {
  return ConnectASCII(port, timeoutMs, &settings);
}

int32_t BrennixLibrary::connectTcp(uint32_t address, const TcpConnectParams& params) {
  return ConnectTCP(address, &params);
}

int32_t BrennixLibrary::hookRspNotification(int32_t id, BrennixWindow window, uint32_t message,
                                            uint32_t userValue) {
  return HookRspNotification(id, window, message, userValue);
}

int32_t BrennixLibrary::closeConnection(int32_t id) { return CloseConnection(id); }

int32_t BrennixLibrary::pollModbus(int32_t id, const ModbusRequest& request) {
  return PollMODBUS(id, &request);
}

int32_t BrennixLibrary::writeModbus(int32_t id, const ModbusRequest& request,
                                    const void* values) {
  return WriteMODBUS(id, &request, values);
}

int32_t BrennixLibrary::modbusResponse(int32_t id, ModbusRequest& request, void* values,
                                       uint16_t count) {
  // request is a non-const reference, so the call may write into it as well as into values.
  return MODBUSResponse(id, &request, values, count);
}

int32_t BrennixLibrary::writeTransparentString(int32_t id, uint16_t length,
                                               const uint8_t* bytes) {
  return WriteTransparentString(id, length, bytes);
}

int32_t BrennixLibrary::readTransparentResponse(int32_t id, uint16_t& length, uint8_t* buffer,
                                                uint16_t size) {
  // The reply length comes back through the address of length.
  return ReadTransparentResponse(id, &length, buffer, size);
}

int32_t BrennixLibrary::readDebugData(int32_t id, uint16_t* entries, int32_t start,
                                      int32_t count) {
  return ReadDebugData(id, entries, start, count);
}

int32_t BrennixLibrary::numberOfLineDevices() { return NumberOfLineDevices(); }

int32_t BrennixLibrary::getLineDeviceName(int32_t device, char* buffer, uint16_t size) {
  return GetLineDeviceName(device, buffer, size);
}

int32_t BrennixLibrary::dialCall(int32_t device, const DialRequest& request) {
  return DialCall(device, &request);
}

std::string BrennixLibrary::connectFailure(int32_t port) {
  // The buffer is zeroed, so a reason the library leaves unwritten comes back as an empty string.
  char reason[protocol::kOpenFailureBytes] = {};
  GetConnectFailure(port, reason, sizeof reason);
  return reason;
}

}  // namespace torvex
