// The settings file "torvex1.cfg": 250 bytes, little-endian: the marker "Oct. 29, 1996" with its
// length byte, a reserved word, and for COM1..COM9 the 20-byte serial settings record, the
// protocol flag (16 bits) and the reply time-out (32 bits).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/core/channel_config.h"

namespace torvex {

constexpr char kSettingsFileName[] = "torvex1.cfg";
constexpr size_t kSettingsFileBytes = 250;
constexpr size_t kSerialPorts = 9;

struct SettingsFileContents {
  uint16_t reserved = 0;
  std::array<ChannelConfig, kSerialPorts> ports{};  // COM1..COM9
};

// The 250 bytes of the file.
std::vector<uint8_t> encodeSettings(const SettingsFileContents& contents);

// Empty when the file is shorter than 250 bytes or its marker differs. A port record with a value
// no channel can use (unknown baud rate, parity or stop-bit code, data bits outside 5..8, flags
// other than 0 and 1, a time-out outside 50..65535 ms) gives that port the defaults.
std::optional<SettingsFileContents> decodeSettings(const std::vector<uint8_t>& bytes);

// The data folder of an installed suite, relative to the programs' folder (<prefix>/bin beside
// <prefix>/share/kelmora).
constexpr char kInstalledDataFolder[] = "../share/kelmora";

// True when the folder is the programs' folder of an installed suite: its data folder is there.
bool isInstalledProgramFolder(const std::string& folder);

// Where the file lives: $TORVEX_CONFIG_DIR when set; else the program's folder when it is
// writable and not an installed programs' folder (a build tree or an unpacked copy); else
// $XDG_CONFIG_HOME/kelmora (~/.config/kelmora).
std::string settingsDirectoryFor(const std::string& programFolder);
// The same for this process's own program folder.
std::string settingsDirectory();
std::string settingsFilePath();

// Reads and decodes a file; empty when it is missing, unreadable, short or has the wrong marker.
std::optional<SettingsFileContents> loadSettingsFile(const std::string& path);
// Writes the file whole (through a temporary file renamed over it), creating its folder when
// needed. False when it cannot be written.
bool storeSettingsFile(const std::string& path, const SettingsFileContents& contents);

}  // namespace torvex
