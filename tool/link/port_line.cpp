/*
 * Reads one port's record from the server settings file and turns it into Serial1's codes. It then
 * copies those codes into a Serial and opens it. Any failure while reading the record leaves all
 * of PortLine's defaults.
 */
#include "tool/link/port_line.h"

#include <algorithm>
#include <optional>

#include "control/serial.h"
#include "server/core/settings_file.h"

namespace {

constexpr int16_t kOddCode = 0;
constexpr int16_t kEvenCode = 1;
constexpr int16_t kNoParityCode = 2;
constexpr int16_t kTwoStopBitsCode = 2;
constexpr int16_t kAsciiCode = 1;
constexpr int16_t kRtuCode = 2;
constexpr int32_t kLongestTimeoutMs = 32767;  // Serial1 keeps the time-out in 16 bits
constexpr int16_t kDataBits = 8;

}  // namespace

PortLine PortLineFor(const QString& settingsPath, int16_t port) {
  PortLine line;
  // Record `port` sits at index port - 1, so only 1..kSerialPorts are accepted.
  if (settingsPath.isEmpty() || port < 1 || port > static_cast<int16_t>(torvex::kSerialPorts)) return line;
  const std::optional<torvex::SettingsFileContents> contents = torvex::loadSettingsFile(settingsPath.toStdString());
  if (!contents) return line;
  const torvex::ChannelConfig& config = contents->ports[static_cast<size_t>(port - 1)];
  const auto& rates = torvex::kOpenBaudRates;
  const auto rate = std::find(rates.begin(), rates.end(), config.serial.baudRate);
  // The return comes before any field is set, so an unknown rate keeps every default, parity and
  // stop bits included. The baud code is the rate's index in kOpenBaudRates.
  if (rate == rates.end()) return line;
  line.baudCode = static_cast<int16_t>(rate - rates.begin());
  // Settings parity 1 gives odd (0), 2 gives even (1), and any other value gives none (2).
  line.parityCode = config.serial.parity == 1 ? kOddCode : config.serial.parity == 2 ? kEvenCode : kNoParityCode;
  // Stop bits 0 and 1 keep their codes, and any other value gives code 2.
  line.stopBitsCode = config.serial.stopBits == 0 ? 0 : config.serial.stopBits == 1 ? 1 : kTwoStopBitsCode;
  line.protocolCode = config.isRtu != 0 ? kRtuCode : kAsciiCode;
  // Clamping keeps the value within int16_t and at least 1: 0 gives 1, and 60000 gives 32767.
  line.timeoutMs = static_cast<int16_t>(std::clamp(config.timeoutMs, 1, kLongestTimeoutMs));
  return line;
}

QString ServerSettingsPath(const QString& programFolder) {
  return QString::fromStdString(torvex::settingsDirectoryFor(programFolder.toStdString())) + QLatin1Char('/') +
         QLatin1String(torvex::kSettingsFileName);
}

// Every setting is assigned before Open.
void OpenSerialPort(Serial& serial, const PortLine& line, int16_t port) {
  serial.BaudCode = line.baudCode;
  serial.DataBits = kDataBits;
  serial.DtrDsrFlow = false;
  serial.ParityCode = line.parityCode;
  serial.Port = port;
  serial.StopBitsCode = line.stopBitsCode;
  serial.RtsOnDelayMs = 0;
  serial.RtsOffDelayMs = 0;
  serial.RtsCtsFlow = false;
  serial.ProtocolCode = line.protocolCode;
  serial.TimeoutMs = line.timeoutMs;
  serial.Open();
}
