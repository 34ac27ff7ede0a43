/*
 * Backs the serial port settings dialog with an editable copy of every serial port's
 * ChannelConfig, turned into list indexes and text and back. show picks the current port and fills
 * the fields; take writes fields into the port show last picked, so show must run first. switchTo
 * stores the shown port and then shows the newly picked one. applyPortSettings pushes all copies
 * to channels 1 onward.
 */
#include "server/core/port_settings_form.h"

#include <algorithm>
#include <charconv>

#include "server/core/server_core.h"

namespace torvex {

namespace {

constexpr std::array<uint32_t, 6> kBaudRatesBeforeLast = {300, 600, 1200, 2400, 4800, 9600};
constexpr uint32_t kLastBaudRate = 19200;

// std::find gives end() for an unlisted rate, so any rate not listed maps to index 6, the item
// after the six: 9600 gives 5, 38400 gives 6.
int baudItem(uint32_t rate) {
  const auto found = std::find(kBaudRatesBeforeLast.begin(), kBaudRatesBeforeLast.end(), rate);
  return static_cast<int>(found - kBaudRatesBeforeLast.begin());  // any other rate: "19200"
}

// Item 6, or any index outside the list, gives 19200.
uint32_t baudRate(int item) {
  return item >= 0 && item < static_cast<int>(kBaudRatesBeforeLast.size())
             ? kBaudRatesBeforeLast[static_cast<size_t>(item)]
             : kLastBaudRate;
}

}  // namespace

// The whole text must be one decimal number within the limits: "", "12ms" or a number too big for
// int give nullopt, and a leading minus passes the parse but fails the range check.
std::optional<int> parseTimeout(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || next != end || value < kMinTimeoutMs || value > kMaxTimeoutMs) {
    return std::nullopt;
  }
  return value;
}

PortSettingsForm::PortSettingsForm(const std::array<ChannelConfig, kSerialPorts>& ports)
    : ports_(ports) {}

DialogFields PortSettingsForm::show(int port) {
  currentPort_ = std::clamp(port, 1, static_cast<int>(kSerialPorts));
  const ChannelConfig& config = ports_[static_cast<size_t>(currentPort_ - 1)];
  const SerialSettings& s = config.serial;
  DialogFields fields;
  fields.portItem = currentPort_ - 1;
  fields.protocolItem = config.isRtu != 0 ? 0 : 1;
  fields.timeoutText = std::to_string(config.timeoutMs);
  fields.baudItem = baudItem(s.baudRate);
  fields.parityItem = s.parity == 1 ? 0 : s.parity == 2 ? 1 : 2;
  fields.dataBitsItem = s.dataBits == 7 ? 0 : 1;
  fields.stopBitsItem = s.stopBits == 0 ? 0 : s.stopBits == 1 ? 1 : 2;
  fields.rtsCts = s.ctsFlow != 0;
  fields.dtrDsr = s.dsrFlow != 0;
  return fields;
}

// Text that is not a valid timeout keeps the old timeout while the other fields are still taken.
// The port list item then moves currentPort_, clamped to the serial ports.
void PortSettingsForm::take(const DialogFields& fields) {
  ChannelConfig& config = ports_[static_cast<size_t>(currentPort_ - 1)];
  SerialSettings& s = config.serial;
  config.isRtu = fields.protocolItem == 0 ? 1 : 0;
  if (const auto timeout = parseTimeout(fields.timeoutText)) config.timeoutMs = *timeout;
  s.baudRate = baudRate(fields.baudItem);
  s.parity = fields.parityItem == 0 ? 1 : fields.parityItem == 1 ? 2 : 0;
  s.dataBits = fields.dataBitsItem == 0 ? 7 : 8;
  s.stopBits = static_cast<uint8_t>(fields.stopBitsItem == 0 ? 0 : fields.stopBitsItem == 1 ? 1 : 2);
  s.ctsFlow = fields.rtsCts ? 1 : 0;
  s.dsrFlow = fields.dtrDsr ? 1 : 0;
  currentPort_ = std::clamp(fields.portItem + 1, 1, static_cast<int>(kSerialPorts));
}

// `shown` still belongs to the port shown before, while its portItem already names the newly
// picked port.
DialogFields PortSettingsForm::switchTo(const DialogFields& shown) {
  take(shown);
  return show(shown.portItem + 1);
}

// Each serial channel is reconfigured and reconnected, also when its settings did not change, so a
// transaction in flight on any of them is answered as failed.
void applyPortSettings(const std::array<ChannelConfig, kSerialPorts>& ports, ServerCore& server) {
  for (size_t k = 0; k < kSerialPorts; ++k) {
    CModbusChannel& channel = server.channel(static_cast<int>(k + 1));
    channel.setConfig(ports[k]);
    channel.reconnectWithNewSettings();
  }
}

}  // namespace torvex
