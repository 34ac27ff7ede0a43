// The values behind the "COM Port Settings" dialog: nine working copies, the port shown, and
// the mapping between a port's values and the dialog's list items.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "server/core/channel_config.h"
#include "server/core/settings_file.h"

namespace torvex {

class ServerCore;

// The items of the dialog's drop-down lists, in order.
inline constexpr std::array<const char*, 9> kPortItems = {"COM1", "COM2", "COM3", "COM4", "COM5",
                                                          "COM6", "COM7", "COM8", "COM9"};
inline constexpr std::array<const char*, 2> kProtocolItems = {"RTU", "ASCII"};
inline constexpr std::array<const char*, 7> kBaudItems = {"300",  "600",  "1200", "2400",
                                                          "4800", "9600", "19200"};
inline constexpr std::array<const char*, 3> kParityItems = {"odd", "even", "none"};
inline constexpr std::array<const char*, 2> kDataBitsItems = {"7", "8"};
inline constexpr std::array<const char*, 3> kStopBitsItems = {"1", "1.5", "2"};

constexpr int kMinTimeoutMs = 50;
constexpr int kMaxTimeoutMs = 65535;

// What the dialog's controls show: list item indexes, the time-out text, the two buttons.
struct DialogFields {
  int portItem = 0;
  int protocolItem = 0;
  std::string timeoutText;
  int baudItem = 0;
  int parityItem = 0;
  int dataBitsItem = 0;
  int stopBitsItem = 0;
  bool rtsCts = false;
  bool dtrDsr = false;
};

// The time-out an edit text gives: a decimal number of 50..65535 ms, else empty.
std::optional<int> parseTimeout(const std::string& text);

class PortSettingsForm {
 public:
  explicit PortSettingsForm(const std::array<ChannelConfig, kSerialPorts>& ports);

  int currentPort() const { return currentPort_; }
  const std::array<ChannelConfig, kSerialPorts>& ports() const { return ports_; }

  // The controls for `port` (1..9), which becomes the port shown.
  DialogFields show(int port);
  // Takes what the controls show into the working copy of the port shown so far; the port item
  // selected becomes the current port. A time-out text that is not a usable number keeps the
  // previous time-out.
  void take(const DialogFields& fields);
  // The user picked another port: keep what was shown, then show the new port.
  DialogFields switchTo(const DialogFields& shown);

 private:
  std::array<ChannelConfig, kSerialPorts> ports_;
  int currentPort_ = 1;
};

// OK in the dialog: each of channels 1..9 in turn takes its working copy and closes its
// connection, so that its next transaction connects with the new values.
void applyPortSettings(const std::array<ChannelConfig, kSerialPorts>& ports, ServerCore& server);

}  // namespace torvex
