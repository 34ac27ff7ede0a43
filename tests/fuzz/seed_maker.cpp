// Writes the seed corpus of every fuzz target from the suite's own encoders and reference data:
// reply frames computed independently for the codec tests, records as clients build them, the
// settings file the server writes, "CommPort.txt" and setup data files as the tool writes them,
// and a configuration database built from the first record of the shipped table.
// Usage: fuzz-seed-maker <corpus folder> <parmnames.csv>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "reference_exchanges.h"
#include "server/core/settings_file.h"
#include "server/protocol/message_access.h"
#include "server/core/modbus_channel.h"
#include "tcp/mbap.h"
#include "test_governor.h"
#include "tool/files/setup_file.h"
#include "tool/link/comm_port_file.h"
#include "tool/config_builder/commands.h"
#include "tool/model/config_database/config_db.h"
#include "tool/model/form1_model.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Root of the corpus, set by main from its first argument before any seed writer runs; put writes
// every seed beneath it.
fs::path corpus;

// Writes one seed as corpus/target/name, creating the target's folder first and truncating an
// earlier file of the same name so reruns overwrite. The stream check after the write also catches
// a file that could not be opened, and any failure ends the program with status 1.
void put(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path folder = corpus / target;
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
    std::exit(1);
  }
}

// Reads a whole file as raw bytes, with no newline translation.
Bytes fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

// Little-endian, low byte first, the order fuzz::Input::word reads back: 40901 (0x9FC5) becomes C5
// 9F.
void append16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// framing, slave, function, start register, count: the head of both reply targets' inputs.
Bytes requestHead(uint16_t framing, const ModbusRequest& request) {
  // The framing is narrowed to one byte; the reply fuzzers keep only its low two bits.
  Bytes head{static_cast<uint8_t>(framing), request.slave, request.function};
  append16(head, request.startRegister);
  append16(head, request.count);
  return head;
}

void serialReplies() {
  int n = 0;
  for (const auto& exchange : codec_test::referenceExchanges()) {
    if (exchange.rtuReply.empty()) continue;
    // n counts only exchanges that have a reply, so the first such exchange is seeded as RTU, the
    // second as ASCII, and so on.
    const bool ascii = n++ % 2 != 0;  // alternate the families, one seed per exchange
    const uint16_t framing = exchange.daniels ? (ascii ? MB_FRAMING_DANIELS_ASCII : MB_FRAMING_DANIELS_RTU)
                                              : (ascii ? MB_FRAMING_ASCII : MB_FRAMING_RTU);
    Bytes input = requestHead(framing, exchange.request);
    // Flag bit 0 set makes the fuzzer use the reply length buildRequest expects rather than the
    // whole rest of the input.
    input.push_back(1);  // the expected length is known
    if (ascii) {
      input.insert(input.end(), exchange.asciiReply.begin(), exchange.asciiReply.end());
    } else {
      input.insert(input.end(), exchange.rtuReply.begin(), exchange.rtuReply.end());
    }
    put("modbus_reply", exchange.name, input);
  }
  // An exception reply: illegal data address.
  const uint8_t adu[] = {0x01, 0x83, 0x02};
  Bytes input = requestHead(MB_FRAMING_RTU, {1, 3, 1, 10});
  // Flag 0: the exception reply is shorter than the reply a read expects, so the fuzzer takes the
  // received bytes as the expected length.
  input.push_back(0);
  input.insert(input.end(), std::begin(adu), std::end(adu));
  // The CRC covers the three ADU bytes and is appended low byte first by append16.
  const uint16_t crc = brennix::codec::crc16(adu, sizeof adu);
  append16(input, crc);
  put("modbus_reply", "Exception2", input);
}

// The RTU reply without its CRC behind an MBAP header.
Bytes tcpFrame(const codec_test::ReferenceExchange& exchange, uint16_t transaction) {
  // rtuReply ends in a two-byte CRC, so this relies on a reply of at least two bytes; tcpReplies
  // passes only non-empty ones.
  const size_t aduLength = exchange.rtuReply.size() - 2;
  Bytes frame(brennix::mbap::kHeaderBytes);
  brennix::mbap::writeHeader(transaction, aduLength, frame.data());
  frame.insert(frame.end(), exchange.rtuReply.begin(), exchange.rtuReply.begin() + aduLength);
  return frame;
}

void tcpReplies() {
  const auto& exchanges = codec_test::referenceExchanges();
  // Only every third exchange is seeded (i = 0, 3, 6, ...).
  for (size_t i = 0; i < exchanges.size(); i += 3) {
    const auto& exchange = exchanges[i];
    if (exchange.rtuReply.empty()) continue;
    const uint16_t framing = exchange.daniels ? MB_FRAMING_DANIELS_RTU : MB_FRAMING_RTU;
    Bytes input = requestHead(framing, exchange.request);
    // 0 when i is a multiple of 4, else 1 + i % 7: i = 3 gives 4, i = 6 gives 7, i = 9 gives 3.
    input.push_back(static_cast<uint8_t>(i % 4 == 0 ? 0 : 1 + i % 7));  // piece size
    // i + 1 keeps each transaction number non-zero and distinct within this loop.
    const Bytes frame = tcpFrame(exchange, static_cast<uint16_t>(i + 1));
    input.insert(input.end(), frame.begin(), frame.end());
    if (i % 2 == 0) input.insert(input.end(), frame.begin(), frame.end());  // a late duplicate
    put("tcp_reply", exchange.name, input);
  }
}

// Server operations, as server_message_fuzz reads them.
struct Script {
  Bytes bytes;
  // Selector 0 and the window byte; a window byte with value 3 mod 4 makes the fuzzer read a
  // four-byte handle, so four zero bytes supply handle 0. The record's full size follows, matching
  // the kMessageBytes the fuzzer takes.
  void record(const torvex::protocol::MessageRecord& message, uint8_t window = 0) {
    bytes.push_back(0);
    bytes.push_back(window);
    if (window % 4 == 3) bytes.insert(bytes.end(), 4, 0);  // the window handle: none
    bytes.insert(bytes.end(), message.bytes, message.bytes + sizeof message.bytes);
  }
  // Selector 2: the channel byte, then two little-endian words read as 0 and 8.
  void libraryEnds(uint8_t channel) {
    bytes.insert(bytes.end(), {2, channel, 0, 0, 8, 0});
  }
  // Selector 3: the fuzzer reduces state mod 6 and connection mod MB_CONNECTIONS + 2, so the
  // values given here are used unchanged only when they already lie in those ranges.
  void event(uint8_t state, uint8_t connection) { bytes.insert(bytes.end(), {3, state, connection}); }
  // Selector 4. Flags bit 0 makes the connect fail, bits 1-2 give the line-device count and bit 3
  // skips the dial byte; with bit 3 clear, the dial byte 0 gives dialResult 1. start and response
  // index kResults. The answer's length is read mod 1200, so only answers under 1200 bytes arrive
  // whole; the 128 words that follow hold 1000 to 1127.
  void script(uint8_t flags, uint8_t start, uint8_t response, const Bytes& answer) {
    bytes.insert(bytes.end(), {4, flags, start, response, 0});  // dial gives connection 1
    append16(bytes, static_cast<uint16_t>(answer.size()));
    bytes.insert(bytes.end(), answer.begin(), answer.end());
    for (uint16_t i = 0; i < 128; ++i) append16(bytes, static_cast<uint16_t>(1000 + i));
  }
};

// A zeroed record with only the channel and request code set.
torvex::protocol::MessageRecord request(uint16_t channel, uint16_t requestCode) {
  torvex::protocol::MessageRecord m{};
  m.header.channel = channel;
  m.header.code = requestCode;
  return m;
}

torvex::protocol::MessageRecord openSerial(uint16_t channel, uint16_t protocol) {
  auto m = request(channel, torvex::protocol::code::kOpen);
  m.open.timeoutMs = 1000;
  m.open.protocol = protocol;
  m.open.baudCode = 5;
  m.open.parityCode = 2;
  m.open.dataBits = 8;
  return m;
}

// For a write the values go into the record through setValues; for a read only their count is used
// and the values themselves are ignored.
torvex::protocol::MessageRecord data(uint16_t channel, uint16_t requestCode, uint32_t reg,
                                     std::vector<uint16_t> values) {
  auto m = request(channel, requestCode);
  m.data.node = 1;
  m.data.registerNumber = reg;
  if (requestCode == torvex::protocol::code::kWrite) {
    torvex::protocol::setValues(m, values);
  } else {
    m.data.count = static_cast<uint16_t>(values.size());
  }
  return m;
}

torvex::protocol::MessageRecord text(uint16_t channel, uint16_t requestCode, const std::string& s) {
  auto m = request(channel, requestCode);
  torvex::protocol::setRequestText(m, {reinterpret_cast<const uint8_t*>(s.data()), s.size()});
  return m;
}

void serverMessages() {
  namespace code = torvex::protocol::code;
  {
    Script s;  // open COM1, read five registers, write one
    // Each request is followed by libraryEnds on its channel, so its transaction finishes before
    // the next is sent.
    s.record(openSerial(1, 0));
    s.record(data(1, code::kRead, 40901, {0, 0, 0, 0, 0}));
    s.libraryEnds(1);
    s.record(data(1, code::kWrite, 40001, {123}));
    s.libraryEnds(1);
    put("server_message", "serial_read_write", s.bytes);
  }
  {
    Script s;  // transparent and framed text on an ASCII channel, answers scripted
    const std::string answer = ":010302000AF0\r\n";
    // The answer is scripted before the channel opens, so it is in place for the transparent
    // request.
    s.script(0, 0, 0, Bytes(answer.begin(), answer.end()));
    s.record(openSerial(2, 1));
    s.record(text(2, code::kTransparent, ":010300000001FB\r\n"));
    s.libraryEnds(2);
    s.record(text(2, code::kFramed, std::string("\x01\x03\x00\x00\x00\x01", 6)));
    s.libraryEnds(2);
    put("server_message", "transparent_framed", s.bytes);
  }
  {
    // The same read is sent twice: once before the TCP connection closes and once after.
    Script s;  // Modbus TCP read, the device closes, a read queued behind a failed start
    auto m = data(torvex::protocol::kTcpChannel, code::kRead, 40001, {0, 0});
    const uint8_t address[4] = {127, 0, 0, 1};
    std::memcpy(m.header.deviceAddress, address, sizeof address);
    s.record(m);
    s.event(MB_EVENT_TCP_CLOSED, 1);
    s.libraryEnds(torvex::protocol::kTcpChannel);
    s.record(m);
    s.libraryEnds(torvex::protocol::kTcpChannel);
    put("server_message", "tcp_read_closed", s.bytes);
  }
  {
    Script s;  // a modem call: dial, connected, read, hang up
    // Flags 2 give one line device, which the dial needs.
    s.script(2, 0, 0, {});
    auto dial = request(torvex::protocol::kModemChannel, code::kOpen);
    // snprintf bounds the number to the field and terminates it.
    std::snprintf(dial.open.phoneNumber, sizeof dial.open.phoneNumber, "5551234");
    s.record(dial);
    s.event(MB_EVENT_CALL_CONNECTED, 1);
    s.record(data(torvex::protocol::kModemChannel, code::kRead, 40001, {0}));
    s.libraryEnds(torvex::protocol::kModemChannel);
    s.record(request(torvex::protocol::kModemChannel, code::kHangUp));
    s.event(MB_EVENT_CALL_ENDED, 1);
    put("server_message", "modem_call", s.bytes);
  }
  {
    Script s;  // refusals and commands
    // Channel 11 is past the last channel; the write uses window byte 3, so it carries handle 0.
    s.record(request(11, code::kRead));
    s.record(data(3, code::kWrite, 40001, {1, 2, 3}), 3);
    s.record(request(1, code::kShowServer));
    s.record(request(1, code::kHideServer));
    put("server_message", "refusals_commands", s.bytes);
  }
}

// One seed with default values for every port, then one that changes each kind of field on several
// ports, including ports[8].
void settingsFiles() {
  torvex::SettingsFileContents contents;
  contents.ports.fill(torvex::defaultChannelConfig());
  put("settings_file", "defaults", torvex::encodeSettings(contents));
  contents.reserved = 0x1234;
  contents.ports[0].serial.baudRate = 19200;
  contents.ports[0].serial.parity = 2;
  contents.ports[1].isRtu = 0;
  contents.ports[1].serial.dataBits = 7;
  contents.ports[1].serial.stopBits = 2;
  contents.ports[2].timeoutMs = 65535;
  contents.ports[3].serial.ctsFlow = 1;
  contents.ports[3].serial.dsrFlow = 1;
  contents.ports[8].timeoutMs = 50;
  put("settings_file", "edited", torvex::encodeSettings(contents));
}

// Seeds "CommPort.txt" as WriteCommPortFile writes it, for ports 1 and 4, the two ends of the
// range the comm_port fuzzer checks, plus one hand-written quoted form.
void commPortFiles(const fs::path& scratch) {
  const QString folder = QString::fromStdString(scratch.string());
  for (const int16_t port : {int16_t{1}, int16_t{4}}) {
    QString error;
    if (!WriteCommPortFile(folder, port, error)) std::exit(1);
    put("comm_port", "port" + std::to_string(port), fileBytes(scratch / kCommPortFileName));
  }
  const std::string quoted = "\"3\",9600\r\n";
  put("comm_port", "quoted", Bytes(quoted.begin(), quoted.end()));
}

void setupFiles(const fs::path& scratch) {
  Form1Model f;
  testgov::IdentifyTestGovernor(f);
  const fs::path saved = scratch / "saved.txt";
  // SaveSetupFile's result is treated as an error message that is empty on success.
  if (!SaveSetupFile(f, QString::fromStdString(saved.string())).isEmpty()) std::exit(1);
  put("setup_file", "saved", fileBytes(saved));
  // The same values as saved by software 32, which the governor's software 33 converts.
  SetupHeader older = CurrentHeader(f);
  older[kSoftwareItem] = QStringLiteral("32");
  const QByteArray convertible = SetupFileBytes(older, testgov::ValueCells(f));
  put("setup_file", "software32", Bytes(convertible.begin(), convertible.end()));
}

void configDatabase(const fs::path& scratch, const fs::path& table) {
  // The header line and the first record.
  std::ifstream in(table);
  std::string header, first;
  std::getline(in, header);
  std::getline(in, first);
  const fs::path csv = scratch / "one.csv";
  // The temporary stream is flushed and closed at the end of this statement, before BuildDatabase
  // reads the file.
  std::ofstream(csv) << header << '\n' << first << '\n';
  const fs::path mdb = scratch / "one.mdb";
  const auto built = configdb::BuildDatabase(csv.string(), mdb.string(), configdb::kDatabasePassword);
  if (!built.ok) {
    std::fprintf(stderr, "%s\n", built.error.c_str());
    std::exit(1);
  }
  put("config_db", "one_record", fileBytes(mdb));
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 marks wrong usage, apart from the status 1 the seed writers use on failure.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <corpus folder> <parmnames.csv>\n", argv[0]);
    return 2;
  }
  corpus = argv[1];
  // The process id in the scratch folder's name keeps two runs at the same time from sharing it.
  const fs::path scratch = fs::temp_directory_path() / ("fuzz-seeds-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  // Reply, message and settings seeds need no scratch files; the last three writers produce files
  // in scratch and copy their bytes into the corpus.
  serialReplies();
  tcpReplies();
  serverMessages();
  settingsFiles();
  commPortFiles(scratch);
  setupFiles(scratch);
  configDatabase(scratch, argv[2]);
  // The scratch folder is removed only when every writer has succeeded, since each failure calls
  // exit.
  fs::remove_all(scratch);
  return 0;
}
