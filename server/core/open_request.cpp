/*
 * Turns an open-channel request into a ChannelConfig by mapping each request code to the number
 * SerialSettings holds.
 */
#include "server/core/open_request.h"

namespace torvex {

uint32_t baudRateFromCode(uint16_t baudCode) {
  return baudCode < kOpenBaudRates.size() ? kOpenBaudRates[baudCode] : 19200;
}

ChannelConfig configFromOpenRequest(const protocol::OpenRequest& request) {
  ChannelConfig config{};
  config.timeoutMs = request.timeoutMs;
  // Protocol 0 selects RTU; any other value ASCII.
  config.isRtu = request.protocol == 0 ? 1 : 0;
  config.serial.baudRate = baudRateFromCode(request.baudCode);
  // Parity code 0 gives 1, code 1 gives 2, any other 0; stop bits codes 0 and 1 pass through, any
  // other becomes 2. Data bits keep only the low byte, so 0x0108 becomes 8.
  config.serial.parity = request.parityCode == 0 ? 1 : request.parityCode == 1 ? 2 : 0;
  config.serial.dataBits = static_cast<uint8_t>(request.dataBits & 0xFF);
  config.serial.stopBits = request.stopBitsCode == 0 ? 0 : request.stopBitsCode == 1 ? 1 : 2;
  config.serial.ctsFlow = request.rtsCtsFlow != 0 ? 1 : 0;
  config.serial.dsrFlow = request.dtrDsrFlow != 0 ? 1 : 0;
  config.serial.rtsOnDelayMs = request.rtsOnDelayMs;
  config.serial.rtsOffDelayMs = request.rtsOffDelayMs;
  return config;
}

}  // namespace torvex
