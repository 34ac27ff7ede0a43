/*
 * Converts the settings of the nine serial ports to and from the fixed 250-byte settings image,
 * and decides where that file lives. encodeSettings and decodeSettings call encodePort and
 * decodePort once per 26-byte port record. Numbers are packed little-endian through putLittle and
 * getLittle, and decoding checks each record with isUsable. loadSettingsFile and storeSettingsFile
 * wrap the two codecs with the file read and write, and settingsFilePath picks the folder from
 * environment variables and the program's own location.
 */
#include "server/core/settings_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "platform/file_read.h"
#include "platform/file_replace.h"

namespace torvex {

namespace {

// The file starts with the length of this text as one byte, then the text itself without its
// terminator; a file whose opening differs is not a settings file.
constexpr char kMarker[] = "Oct. 29, 1996";
constexpr size_t kMarkerLength = sizeof kMarker - 1;  // 13
// Layout: byte 0 holds the length, bytes 1..13 the marker, bytes 14..15 the reserved word, and
// port records start at byte 16; COM3 (k = 2) starts at 16 + 2 * 26 = 68.
constexpr size_t kReservedOffset = 1 + kMarkerLength;  // 14
constexpr size_t kPortsOffset = kReservedOffset + 2;   // 16
// Each record holds 20 bytes of serial settings, then the protocol flag at bytes 20..21 and the
// time-out at bytes 22..25.
constexpr size_t kPortRecordBytes = 26;
constexpr size_t kProtocolOffset = 20;
constexpr size_t kTimeoutOffset = 22;
// Files longer than the 250 bytes written are read too (the rest is ignored), up to this size.
constexpr size_t kMaxSettingsFileBytes = 4096;

// encodePort and decodePort copy exactly 20 bytes of serial settings before the protocol flag, so
// these checks stop the struct or the record count from drifting away from the 250-byte layout.
static_assert(sizeof(SerialSettings) == 20);
static_assert(kPortsOffset + kSerialPorts * kPortRecordBytes == kSettingsFileBytes);

// A stored baud rate must equal one of these exactly; any other value gives its port the defaults.
constexpr uint32_t kKnownBaudRates[] = {300,   600,   1200,  2400,   4800,   9600,   14400,
                                        19200, 38400, 56000, 57600, 115200, 128000, 256000};

// Writes the low `bytes` bytes of value, least significant first: 9600 written with 4 bytes gives
// 0x80 0x25 0x00 0x00.
void putLittle(uint8_t* out, uint32_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The inverse of putLittle: 0x80 0x25 0x00 0x00 read as 4 bytes gives 9600.
uint32_t getLittle(const uint8_t* in, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
  return value;
}

void encodePort(const ChannelConfig& port, uint8_t* out) {
  const SerialSettings& s = port.serial;
  putLittle(out + 0, s.baudRate, 4);
  out[4] = s.parity;
  out[5] = s.stopBits;
  out[6] = s.dataBits;
  // Padding bytes are written back as they were read, so a load followed by a store leaves them
  // unchanged.
  out[7] = s.pad0;
  putLittle(out + 8, s.ctsFlow, 4);
  putLittle(out + 12, s.dsrFlow, 4);
  out[16] = s.rtsOnDelayMs;
  out[17] = s.rtsOffDelayMs;
  out[18] = s.pad1[0];
  out[19] = s.pad1[1];
  // Only the low 16 bits of the flag fit the field; decodePort reads them back unsigned, and
  // isUsable accepts only 0 and 1.
  putLittle(out + kProtocolOffset, static_cast<uint32_t>(port.isRtu) & 0xFFFF, 2);
  putLittle(out + kTimeoutOffset, static_cast<uint32_t>(port.timeoutMs), 4);
}

ChannelConfig decodePort(const uint8_t* in) {
  ChannelConfig port{};
  SerialSettings& s = port.serial;
  s.baudRate = getLittle(in + 0, 4);
  s.parity = in[4];
  s.stopBits = in[5];
  s.dataBits = in[6];
  s.pad0 = in[7];
  s.ctsFlow = getLittle(in + 8, 4);
  s.dsrFlow = getLittle(in + 12, 4);
  s.rtsOnDelayMs = in[16];
  s.rtsOffDelayMs = in[17];
  s.pad1[0] = in[18];
  s.pad1[1] = in[19];
  port.isRtu = static_cast<int32_t>(getLittle(in + kProtocolOffset, 2));
  port.timeoutMs = static_cast<int32_t>(getLittle(in + kTimeoutOffset, 4));
  return port;
}

// Every field must be in range for the record to be kept; a single bad value replaces the whole
// record with the defaults.
bool isUsable(const ChannelConfig& port) {
  const SerialSettings& s = port.serial;
  return std::find(std::begin(kKnownBaudRates), std::end(kKnownBaudRates), s.baudRate) !=
             std::end(kKnownBaudRates) &&
         s.parity <= 2 && s.stopBits <= 2 && s.dataBits >= 5 && s.dataBits <= 8 &&
         s.ctsFlow <= 1 && s.dsrFlow <= 1 && (port.isRtu == 0 || port.isRtu == 1) &&
         port.timeoutMs >= 50 && port.timeoutMs <= 65535;
}

// Empty when the link to the executable cannot be read, which settingsDirectoryFor treats as
// having no program folder.
std::string programDirectory() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().string();
}

// XDG_CONFIG_HOME wins when it is set and non-empty; otherwise HOME, or the current folder when
// HOME is unset, is followed by .config and the suite's folder.
std::string userConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg != '\0') return std::string(xdg) + "/kelmora";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.config/kelmora";
}

}  // namespace

std::vector<uint8_t> encodeSettings(const SettingsFileContents& contents) {
  // Zero-filled, so any byte not written below stays 0.
  std::vector<uint8_t> bytes(kSettingsFileBytes, 0);
  bytes[0] = static_cast<uint8_t>(kMarkerLength);
  std::memcpy(bytes.data() + 1, kMarker, kMarkerLength);
  putLittle(bytes.data() + kReservedOffset, contents.reserved, 2);
  for (size_t k = 0; k < kSerialPorts; ++k) {
    encodePort(contents.ports[k], bytes.data() + kPortsOffset + k * kPortRecordBytes);
  }
  return bytes;
}

std::optional<SettingsFileContents> decodeSettings(const std::vector<uint8_t>& bytes) {
  // Only the first 250 bytes are used, so a longer file still decodes. The length byte is checked
  // before the marker text.
  if (bytes.size() < kSettingsFileBytes || bytes[0] != kMarkerLength ||
      std::memcmp(bytes.data() + 1, kMarker, kMarkerLength) != 0) {
    return std::nullopt;
  }
  SettingsFileContents contents;
  contents.reserved = static_cast<uint16_t>(getLittle(bytes.data() + kReservedOffset, 2));
  for (size_t k = 0; k < kSerialPorts; ++k) {
    const ChannelConfig port = decodePort(bytes.data() + kPortsOffset + k * kPortRecordBytes);
    // The fallback is made per port, so one damaged record does not lose the other eight.
    contents.ports[k] = isUsable(port) ? port : defaultChannelConfig();
  }
  return contents;
}

bool isInstalledProgramFolder(const std::string& folder) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::path(folder) / kInstalledDataFolder, error);
}

std::string settingsDirectoryFor(const std::string& programFolder) {
  const char* configured = std::getenv("TORVEX_CONFIG_DIR");
  if (configured != nullptr && *configured != '\0') return configured;
  // The program folder is used only when it is known, is not an installed one, and this process
  // can write to it at the time of the call.
  if (!programFolder.empty() && !isInstalledProgramFolder(programFolder) &&
      ::access(programFolder.c_str(), W_OK) == 0) {
    return programFolder;
  }
  return userConfigDirectory();
}

std::string settingsDirectory() { return settingsDirectoryFor(programDirectory()); }

std::string settingsFilePath() { return settingsDirectory() + "/" + kSettingsFileName; }

std::optional<SettingsFileContents> loadSettingsFile(const std::string& path) {
  // Never waited on (a named pipe at start-up would hold the server) nor read beyond a size no
  // settings file has.
  const platform::FileRead file = platform::readRegularFile(path, kMaxSettingsFileBytes);
  // A missing, unreadable or non-regular file, or one larger than kMaxSettingsFileBytes, gives no
  // contents.
  if (!file.ok()) return std::nullopt;
  return decodeSettings(std::vector<uint8_t>(file.bytes.begin(), file.bytes.end()));
}

bool storeSettingsFile(const std::string& path, const SettingsFileContents& contents) {
  std::error_code error;
  const std::filesystem::path target(path);
  // A folder that cannot be created is not reported here; the write below then fails and returns
  // false.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  const auto bytes = encodeSettings(contents);
  // The result of replaceFile counts as success only when it is empty.
  return platform::replaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                      bytes.size()))
      .empty();
}

}  // namespace torvex
