// The settings file "torvex1.cfg" (layout, marker, bad files), the document that reads and
// writes it, and the value mapping of the "COM Port Settings" dialog.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "fake_library.h"
#include "private_dirs.h"
#include "scripted_server.h"
#include "server/core/port_settings_form.h"
#include "server/core/server_core.h"
#include "server/core/settings_file.h"
#include "server/core/torvex_doc.h"

namespace torvex {
namespace {

// Reads the whole file as bytes. A missing file gives an empty vector, because the unopened stream
// yields no characters.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Truncates first, so a short test file fully replaces a longer one written earlier at the same
// path.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Compares the serial block with memcmp, so the pad bytes must match too. isRtu and timeoutMs are
// compared field by field.
bool sameConfig(const ChannelConfig& a, const ChannelConfig& b) {
  return std::memcmp(&a.serial, &b.serial, sizeof a.serial) == 0 && a.isRtu == b.isRtu &&
         a.timeoutMs == b.timeoutMs;
}

// Non-default values on every port, pads and reserved word included.
SettingsFileContents unusualContents() {
  SettingsFileContents contents;
  contents.reserved = 0xBEEF;
  // Worked example for k = 1 (COM2): 4800 baud, parity 1, stopBits 2, 8 data bits, pad0 0x41, CTS
  // flow on, DSR flow off, RTS delays 1 and 2, RTU flag 1, time-out 150 ms.
  for (size_t k = 0; k < kSerialPorts; ++k) {
    ChannelConfig& port = contents.ports[k];
    port.serial.baudRate = k % 2 == 0 ? 19200 : 4800;
    port.serial.parity = static_cast<uint8_t>(k % 3);
    port.serial.stopBits = static_cast<uint8_t>((k + 1) % 3);
    port.serial.dataBits = k % 2 == 0 ? 7 : 8;
    port.serial.pad0 = static_cast<uint8_t>(0x40 + k);
    port.serial.ctsFlow = k % 2;
    port.serial.dsrFlow = (k + 1) % 2;
    port.serial.rtsOnDelayMs = static_cast<uint8_t>(k);
    port.serial.rtsOffDelayMs = static_cast<uint8_t>(2 * k);
    port.serial.pad1[0] = 0xA0;
    port.serial.pad1[1] = static_cast<uint8_t>(k);
    port.isRtu = k % 2 == 0 ? 0 : 1;
    port.timeoutMs = static_cast<int32_t>(100 + 50 * k);
  }
  return contents;
}

TEST(SettingsFile, LayoutOfTheDefaults) {
  SettingsFileContents contents;
  contents.ports.fill(defaultChannelConfig());
  const auto bytes = encodeSettings(contents);
  // A 16-byte head plus nine 26-byte port records: 16 + 9 × 26 = 250.
  ASSERT_EQ(bytes.size(), 250u);
  // The first byte holds the length of the marker text, which fills bytes 1 to 13.
  EXPECT_EQ(bytes[0], 13);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 14), "Oct. 29, 1996");
  // COM9 is record index 8 and starts at 16 + 208 = 224. With its 26 bytes it ends exactly at byte
  // 250.
  const size_t com9 = 16 + 26 * 8;
  EXPECT_EQ(bytes[com9 + 0], 0x80);  // 9600 = 0x2580, little-endian
  EXPECT_EQ(bytes[com9 + 1], 0x25);
  EXPECT_EQ(bytes[com9 + 6], 8);
  EXPECT_EQ(bytes[com9 + 20], 1);     // RTU
  EXPECT_EQ(bytes[com9 + 22], 0xE8);  // 1000 ms
  EXPECT_EQ(bytes[com9 + 23], 0x03);
}

// Because the reserved word and the pads survive decoding, re-encoding gives back the identical
// bytes, not only equal field values.
TEST(SettingsFile, RoundTripsByteForByte) {
  const auto bytes = encodeSettings(unusualContents());
  const auto decoded = decodeSettings(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->reserved, 0xBEEF);
  EXPECT_EQ(encodeSettings(*decoded), bytes);
}

TEST(SettingsFile, WrongMarkerOrShortFileIsIgnored) {
  const auto good = encodeSettings(unusualContents());
  // The positions checked are the length byte, the first marker character, one inside the marker,
  // and the last marker character.
  for (size_t position : {0u, 1u, 5u, 13u}) {
    auto bad = good;
    bad[position] ^= 0x20;  // also changes the case of a letter
    EXPECT_FALSE(decodeSettings(bad)) << position;
  }
  // A file one byte short and an empty file are both rejected. One extra trailing byte is still
  // accepted.
  EXPECT_FALSE(decodeSettings(std::vector<uint8_t>(good.begin(), good.end() - 1)));
  EXPECT_FALSE(decodeSettings({}));
  auto longer = good;
  longer.push_back(0);
  EXPECT_TRUE(decodeSettings(longer));
}

TEST(SettingsFile, PortWithGarbageValuesGetsTheDefaults) {
  struct Garbage {
    size_t offset;
    uint8_t value;
  };
  // Offsets are relative to the start of a port record. For example, offset 0 is the low byte of
  // the baud rate: COM2's 4800 (0x12C0) becomes 0x1201 = 4609, which is not a listed rate. Offset
  // 6 set to 4 or 9 gives data bits out of range. Offset 25 is the top byte of the 32-bit time-out
  // at 22..25, so 150 ms becomes more than sixteen million.
  const Garbage cases[] = {{0, 0x01}, {4, 5}, {5, 3}, {6, 4}, {6, 9},  {8, 2},
                           {12, 7},   {20, 2}, {21, 1}, {22, 10}, {25, 1}};
  for (const Garbage& g : cases) {
    auto bytes = encodeSettings(unusualContents());
    // COM2 is record index 1 and starts at 16 + 26 = 42.
    const size_t com2 = 16 + 26;
    bytes[com2 + g.offset] = g.value;
    const auto decoded = decodeSettings(bytes);
    ASSERT_TRUE(decoded);
    SCOPED_TRACE(g.offset);
    // Only the damaged port falls back to the defaults, and its neighbours keep their values.
    // Rejection is per port, not for the whole file.
    EXPECT_TRUE(sameConfig(decoded->ports[1], defaultChannelConfig()));
    EXPECT_TRUE(sameConfig(decoded->ports[0], unusualContents().ports[0]));
    EXPECT_TRUE(sameConfig(decoded->ports[2], unusualContents().ports[2]));
  }
}

// PrivateDirs has set the config variable, so the path first lies in the private folder. After the
// variable is unset, the test program's own folder is used.
TEST(SettingsFile, PathFollowsTheConfigFolderVariable) {
  testsupport::PrivateDirs dirs;
  EXPECT_EQ(settingsFilePath(), dirs.settingsFile());
  ::unsetenv("TORVEX_CONFIG_DIR");
  // The test program's own folder is writable, so the file goes beside it.
  const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(settingsDirectory(), program.string());
}

// Without the variable: beside a program in a build tree, never beside an installed program (its
// folder is shared and, for root, writable), whose settings go to the user's config folder.
TEST(SettingsFile, InstalledProgramKeepsItsSettingsInTheUsersConfigFolder) {
  testsupport::PrivateDirs dirs;
  ::unsetenv("TORVEX_CONFIG_DIR");
  // XDG_CONFIG_HOME is pointed into the private root, so the fallback cases never touch the real
  // user's config folder.
  const std::string userConfig = dirs.root() + "/home-config";
  ::setenv("XDG_CONFIG_HOME", userConfig.c_str(), 1);
  const std::string buildTree = dirs.root() + "/build/bin";
  const std::string installed = dirs.root() + "/usr/bin";
  std::filesystem::create_directories(buildTree);
  std::filesystem::create_directories(installed);
  // The only difference between the build-tree and the installed folder is this share folder
  // created under the same usr prefix.
  std::filesystem::create_directories(dirs.root() + "/usr/share/kelmora");
  struct Case {
    std::string programFolder;
    std::string settingsFolder;
  };
  // A missing program folder and an empty one both fall back to the user's config folder, like an
  // installed program.
  const Case cases[] = {
      {buildTree, buildTree},
      {installed, userConfig + "/kelmora"},
      {dirs.root() + "/missing/bin", userConfig + "/kelmora"},
      {"", userConfig + "/kelmora"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.programFolder);
    EXPECT_EQ(settingsDirectoryFor(c.programFolder), c.settingsFolder);
  }
  EXPECT_FALSE(isInstalledProgramFolder(buildTree));
  EXPECT_TRUE(isInstalledProgramFolder(installed));
  ::setenv("TORVEX_CONFIG_DIR", dirs.config().c_str(), 1);
  EXPECT_EQ(settingsDirectoryFor(installed), dirs.config());
}

// ScriptedServer declares dirs before the region and the client window. Its private folder
// variables are therefore in place before these are created.
class DocumentTest : public ::testing::Test, protected test::ScriptedServer {};

// The document reads the file when it is constructed and writes it when it is destroyed. This is
// why the file is checked inside the block and again after it.
TEST_F(DocumentTest, MissingFileKeepsDefaultsAndIsWrittenAtTheEnd) {
  {
    CTorvexDoc document(server, dirs.settingsFile());
    for (int channel = 1; channel <= 9; ++channel) {
      EXPECT_TRUE(sameConfig(server.channel(channel).config(), defaultChannelConfig()));
    }
    EXPECT_FALSE(std::filesystem::exists(dirs.settingsFile()));
  }
  SettingsFileContents defaults;
  defaults.ports.fill(defaultChannelConfig());
  EXPECT_EQ(readFile(dirs.settingsFile()), encodeSettings(defaults));
}

TEST_F(DocumentTest, FileIsReadIntoTheChannelsAndWrittenBackUnchanged) {
  const auto bytes = encodeSettings(unusualContents());
  writeFile(dirs.settingsFile(), bytes);
  {
    CTorvexDoc document(server, dirs.settingsFile());
    for (int channel = 1; channel <= 9; ++channel) {
      EXPECT_TRUE(sameConfig(server.channel(channel).config(),
                             unusualContents().ports[static_cast<size_t>(channel - 1)]));
    }
    // Removing the file while the document lives shows that the bytes found afterwards were
    // written by the document at its end, not left over from writeFile.
    std::filesystem::remove(dirs.settingsFile());
  }
  EXPECT_EQ(readFile(dirs.settingsFile()), bytes);
}

TEST_F(DocumentTest, BadFilesLeaveTheDefaultsSilently) {
  // The three bad files: an empty file, a 100-byte file of 0xFF (too short), and 250 bytes of 13.
  // The last has the right length and a first byte equal to the marker length, but wrong marker
  // text.
  for (const std::vector<uint8_t>& bad :
       {std::vector<uint8_t>{}, std::vector<uint8_t>(100, 0xFF), std::vector<uint8_t>(250, 13)}) {
    writeFile(dirs.settingsFile(), bad);
    // The document is declared inside the loop, so each one writes its defaults at the end of its
    // iteration. The next writeFile then overwrites them.
    CTorvexDoc document(server, dirs.settingsFile());
    EXPECT_TRUE(sameConfig(server.channel(5).config(), defaultChannelConfig()));
  }
}

// A named pipe in place of the file is not waited on at start; a link planted under the old
// temporary name "torvex1.cfg.tmp" is not written through at the end.
TEST_F(DocumentTest, PipesAndPlantedLinksAreNotFollowed) {
  ASSERT_EQ(mkfifo(dirs.settingsFile().c_str(), 0600), 0);
  const std::string victim = dirs.root() + "/victim";
  writeFile(victim, {1, 2, 3});
  // The link sits at the settings path plus ".tmp" and points at a file outside the config folder.
  // Afterwards its three bytes must be unchanged.
  ASSERT_EQ(symlink(victim.c_str(), (dirs.settingsFile() + ".tmp").c_str()), 0);
  {
    CTorvexDoc document(server, dirs.settingsFile());
    EXPECT_TRUE(sameConfig(server.channel(1).config(), defaultChannelConfig()));
  }
  EXPECT_EQ(readFile(victim), (std::vector<uint8_t>{1, 2, 3}));
  SettingsFileContents defaults;
  defaults.ports.fill(defaultChannelConfig());
  EXPECT_EQ(readFile(dirs.settingsFile()), encodeSettings(defaults));  // the pipe was replaced
}

TEST_F(DocumentTest, UnwritableFolderIsSilent) {
  std::filesystem::create_directories(dirs.root() + "/file");
  // Loading from a folder silently leaves the defaults. Storing to it returns false, and storing
  // and loading a normal path still succeed afterwards.
  CTorvexDoc document(server, dirs.root() + "/file");  // a folder, not a file
  EXPECT_FALSE(document.store(dirs.root() + "/file"));
  EXPECT_TRUE(document.store(dirs.root() + "/other.cfg"));
  EXPECT_TRUE(document.load(dirs.root() + "/other.cfg"));
}

TEST(PortSettingsForm, ShowsEachValueOnItsListItem) {
  struct Case {
    uint32_t baud;
    uint8_t parity, dataBits, stopBits;
    int baudItem, parityItem, dataBitsItem, stopBitsItem;
  };
  // Baud rates 19200, 38400 and 115200 all land on item 6, the last one. Parity 1, 2 and 0 give
  // items 0, 1 and 2, and the unknown 3 gives item 2 like 0. Data bits 7 give item 0; 8 and the
  // unlisted 5 give item 1. Stop bits 0 to 2 map to items 0 to 2.
  const Case cases[] = {
      {300, 1, 7, 0, 0, 0, 0, 0},   {600, 2, 8, 1, 1, 1, 1, 1},   {1200, 0, 5, 2, 2, 2, 1, 2},
      {2400, 3, 8, 0, 3, 2, 1, 0},  {4800, 0, 8, 0, 4, 2, 1, 0},  {9600, 0, 8, 0, 5, 2, 1, 0},
      {19200, 0, 8, 0, 6, 2, 1, 0}, {38400, 0, 8, 0, 6, 2, 1, 0}, {115200, 0, 8, 0, 6, 2, 1, 0},
  };
  for (const Case& c : cases) {
    std::array<ChannelConfig, kSerialPorts> ports;
    ports.fill(defaultChannelConfig());
    ports[3].serial.baudRate = c.baud;
    ports[3].serial.parity = c.parity;
    ports[3].serial.dataBits = c.dataBits;
    ports[3].serial.stopBits = c.stopBits;
    PortSettingsForm form(ports);
    // show takes the 1-based port number, so COM4 is ports[3] and list item 3.
    const DialogFields fields = form.show(4);
    SCOPED_TRACE(c.baud);
    EXPECT_EQ(fields.portItem, 3);
    EXPECT_EQ(fields.baudItem, c.baudItem);
    EXPECT_EQ(fields.parityItem, c.parityItem);
    EXPECT_EQ(fields.dataBitsItem, c.dataBitsItem);
    EXPECT_EQ(fields.stopBitsItem, c.stopBitsItem);
  }
}

TEST(PortSettingsForm, OkWithoutTouching38400Stores19200) {
  std::array<ChannelConfig, kSerialPorts> ports;
  ports.fill(defaultChannelConfig());
  ports[0].serial.baudRate = 38400;
  PortSettingsForm form(ports);
  // 38400 is shown as item 6, which is 19200. Taking the fields unchanged therefore stores 19200.
  form.take(form.show(1));
  EXPECT_EQ(form.ports()[0].serial.baudRate, 19200u);
}

TEST(PortSettingsForm, TakesEachItemIntoItsValue) {
  std::array<ChannelConfig, kSerialPorts> ports;
  ports.fill(defaultChannelConfig());
  PortSettingsForm form(ports);
  DialogFields fields = form.show(1);
  // Item mapping checked below: protocol item 1 gives isRtu 0, baud item 2 gives 1200, parity item
  // 0 gives 1, data-bits item 0 gives 7, and RTS/CTS gives ctsFlow 1 with dsrFlow 0.
  fields.protocolItem = 1;
  fields.timeoutText = "250";
  fields.baudItem = 2;
  fields.parityItem = 0;
  fields.dataBitsItem = 0;
  fields.stopBitsItem = 1;
  fields.rtsCts = true;
  form.take(fields);
  const ChannelConfig& com1 = form.ports()[0];
  EXPECT_EQ(com1.isRtu, 0);
  EXPECT_EQ(com1.timeoutMs, 250);
  EXPECT_EQ(com1.serial.baudRate, 1200u);
  EXPECT_EQ(com1.serial.parity, 1);
  EXPECT_EQ(com1.serial.dataBits, 7);
  EXPECT_EQ(com1.serial.stopBits, 1);
  EXPECT_EQ(com1.serial.ctsFlow, 1u);
  EXPECT_EQ(com1.serial.dsrFlow, 0u);
}

TEST(PortSettingsForm, TimeoutTextThatIsNoUsableNumberKeepsThePreviousValue) {
  // Rejected inputs: empty text, letters, trailing junk, 49 (below 50), 65536 (above 65535), a
  // negative number and a leading space. The bounds 50 and 65535 themselves parse.
  for (const char* text : {"", "abc", "12x", "49", "65536", "-100", " 100"}) {
    std::array<ChannelConfig, kSerialPorts> ports;
    ports.fill(defaultChannelConfig());
    PortSettingsForm form(ports);
    DialogFields fields = form.show(1);
    fields.timeoutText = text;
    form.take(fields);
    EXPECT_EQ(form.ports()[0].timeoutMs, 1000) << text;
  }
  EXPECT_EQ(parseTimeout("50"), 50);
  EXPECT_EQ(parseTimeout("65535"), 65535);
}

TEST(PortSettingsForm, SwitchingPortsKeepsWhatWasEntered) {
  std::array<ChannelConfig, kSerialPorts> ports;
  ports.fill(defaultChannelConfig());
  PortSettingsForm form(ports);
  DialogFields com1 = form.show(1);
  com1.baudItem = 0;
  com1.timeoutText = "777";
  com1.portItem = 1;  // the user picks COM2
  // switchTo first saves the fields into the current port's working copy, then shows the picked
  // port. COM2 shows its default 9600 as item 5, and going back to COM1 restores item 0 and "777".
  const DialogFields com2 = form.switchTo(com1);
  EXPECT_EQ(form.currentPort(), 2);
  EXPECT_EQ(com2.baudItem, 5);
  DialogFields back = com2;
  back.portItem = 0;
  const DialogFields again = form.switchTo(back);
  EXPECT_EQ(again.baudItem, 0);
  EXPECT_EQ(again.timeoutText, "777");
  EXPECT_EQ(form.ports()[1].serial.baudRate, 9600u);
}

TEST_F(DocumentTest, ApplyingTheDialogClosesAllNineSerialConnections) {
  ASSERT_TRUE(client);
  // After the nine reads, each serial channel has an open port to be closed.
  for (int channel = 1; channel <= 9; ++channel) completeRead(channel);
  std::array<ChannelConfig, kSerialPorts> ports;
  ports.fill(defaultChannelConfig());
  ports[4].serial.baudRate = 2400;
  // All nine ports are closed, not only COM5 whose rate changed. Each handle is then -1, and
  // channel 5 (index 4) carries the new rate.
  applyPortSettings(ports, server);
  EXPECT_EQ(library.closed.size(), 9u);
  EXPECT_EQ(server.channel(5).config().serial.baudRate, 2400u);
  for (int channel = 1; channel <= 9; ++channel) EXPECT_EQ(server.channel(channel).handle(), -1);
}

}  // namespace
}  // namespace torvex
