/*
 * Serves Modbus requests for the simulated governor on the pseudo-terminal's master descriptor,
 * using a libmodbus RTU context whose mapping points at the Governor's own tables. serveRequest
 * reads either an RTU frame through modbus_receive or raw ASCII input. answer then applies the
 * line-settings check and the active fault, and checkRequest validates the request against the
 * governor before libmodbus builds the reply. captureReply points libmodbus's write at a socket
 * pair to collect the reply bytes. Replies pass through fault tampering into a queue that
 * sendDueReplies drains once each one is due, which is how the late fault holds them back.
 */
#include "sim/slave_server.h"

#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim/crc16.h"

namespace sim {
namespace {

// If the line stays quiet this long in the middle of a frame, the partial frame is abandoned.
constexpr uint32_t kByteTimeoutUs = 200'000;       // gap that ends a broken frame
constexpr uint32_t kIndicationTimeoutUs = 100'000;  // guard against a wake-up without data

// Reads a big-endian word, as Modbus sends it: bytes 0x01 0x2C give 300.
uint16_t wordAt(std::span<const uint8_t> frame, std::size_t offset) {
  return static_cast<uint16_t>(frame[offset] << 8 | frame[offset + 1]);
}

// The CRC is appended low byte first.
void appendCrc(std::vector<uint8_t>& frame) {
  const uint16_t crc = modbusCrc(frame);
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
}

// The request must hold at least a slave and a function byte. The reply echoes the slave and sets
// the function's top bit, so function 3 is answered as 0x83 followed by the code.
std::vector<uint8_t> exceptionReply(std::span<const uint8_t> request, uint8_t code) {
  std::vector<uint8_t> reply = {request[0], static_cast<uint8_t>(request[1] | 0x80), code};
  appendCrc(reply);
  return reply;
}

// Relies on the four read function codes being contiguous.
bool isRead(uint8_t function) {
  return function >= MODBUS_FC_READ_COILS && function <= MODBUS_FC_READ_INPUT_REGISTERS;
}

bool isWrite(uint8_t function) {
  switch (function) {
    case MODBUS_FC_WRITE_SINGLE_COIL:
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
    case MODBUS_FC_MASK_WRITE_REGISTER:
    case MODBUS_FC_WRITE_AND_READ_REGISTERS: return true;
    default: return false;
  }
}

std::vector<uint16_t> wordsAt(std::span<const uint8_t> frame, std::size_t offset, std::size_t count) {
  std::vector<uint16_t> words(count);
  for (std::size_t i = 0; i < count; ++i) words[i] = wordAt(frame, offset + 2 * i);
  return words;
}

// A count of 0 is refused as well as one above the maximum.
bool countWithin(uint16_t count, int maximum) { return count >= 1 && count <= maximum; }

}  // namespace

std::unique_ptr<SlaveServer> SlaveServer::create(int lineFd, Governor& governor, const Fault& fault,
                                                 std::chrono::milliseconds lateDelay,
                                                 const SlaveSetup& setup, std::string& error) {
  // The device name is never opened: the context serves the descriptor given to it.
  modbus_t* ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
  if (!ctx) {
    error = std::string("modbus_new_rtu: ") + modbus_strerror(errno);
    return nullptr;
  }
  // capture[0] is handed to libmodbus as its write end, and capture[1] is read back in
  // captureReply.
  int capture[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, capture) != 0) {
    error = std::string("socketpair: ") + std::strerror(errno);
    modbus_free(ctx);
    return nullptr;
  }
  // Only frames addressed to this slave, or broadcast, are returned by modbus_receive as requests.
  modbus_set_slave(ctx, setup.address);
  modbus_set_byte_timeout(ctx, 0, kByteTimeoutUs);
  modbus_set_indication_timeout(ctx, 0, kIndicationTimeoutUs);
  modbus_set_response_timeout(ctx, 0, 1);  // see serveRequest: never waited for otherwise
  // The context is never connected. It works only on the descriptor set here, which the port owns.
  modbus_set_socket(ctx, lineFd);
  return std::unique_ptr<SlaveServer>(
      new SlaveServer(ctx, lineFd, capture[0], capture[1], governor, fault, lateDelay, setup));
}

SlaveServer::SlaveServer(modbus_t* ctx, int lineFd, int captureWrite, int captureRead,
                         Governor& governor, const Fault& fault,
                         std::chrono::milliseconds lateDelay, const SlaveSetup& setup)
    : ctx_(ctx), lineFd_(lineFd), captureWrite_(captureWrite), captureRead_(captureRead),
      governor_(governor), fault_(fault), lateDelay_(lateDelay), setup_(setup) {
  // mapping_ holds the governor's table pointers, so modbus_reply reads and writes the governor's
  // storage in place.
  bindMapping();
}

SlaveServer::~SlaveServer() {
  modbus_free(ctx_);  // the line descriptor belongs to the port, not to the context
  ::close(captureWrite_);
  ::close(captureRead_);
}

void SlaveServer::bindMapping() {
  mapping_.nb_bits = static_cast<int>(Governor::kCoilCount);
  mapping_.nb_input_bits = static_cast<int>(Governor::kDiscreteInputCount);
  mapping_.nb_input_registers = static_cast<int>(Governor::kInputRegisterCount);
  // Holding registers span the whole block layout, 1000 addresses, regardless of which blocks the
  // governor fills.
  mapping_.nb_registers = holding::kSize;
  mapping_.tab_bits = governor_.coils();
  mapping_.tab_input_bits = governor_.discreteInputs();
  mapping_.tab_input_registers = governor_.inputRegisters();
  mapping_.tab_registers = governor_.holdingRegisters();
}

// Returns 0 when the request may go on to libmodbus, otherwise a Modbus exception code to send
// back.
uint8_t SlaveServer::checkRequest(const Governor& governor, std::span<const uint8_t> request) {
  constexpr uint8_t kIllegalFunction = 1;
  // Frames shorter than their function needs cannot come from modbus_receive; refuse them anyway.
  auto has = [&](std::size_t bytes) { return request.size() >= bytes + 2; };  // + CRC
  if (request.size() < 4) return kExceptionIllegalValue;
  const uint8_t function = request[1];
  if (!isRead(function) && !isWrite(function)) return kIllegalFunction;
  // has(6) needs 8 bytes: slave, function, two-byte address, two-byte count or value, and the CRC.
  if (!has(6)) return kExceptionIllegalValue;
  const uint16_t address = wordAt(request, 2);
  const uint16_t count = wordAt(request, 4);
  switch (function) {
    case MODBUS_FC_READ_COILS:
    case MODBUS_FC_READ_DISCRETE_INPUTS: {
      if (!countWithin(count, MODBUS_MAX_READ_BITS)) return kExceptionIllegalValue;
      const Table table = function == MODBUS_FC_READ_COILS ? Table::coils : Table::discreteInputs;
      return governor.exists(table, address, count) ? 0 : kExceptionIllegalAddress;
    }
    case MODBUS_FC_READ_HOLDING_REGISTERS:
    case MODBUS_FC_READ_INPUT_REGISTERS: {
      if (!countWithin(count, MODBUS_MAX_READ_REGISTERS)) return kExceptionIllegalValue;
      const Table table = function == MODBUS_FC_READ_HOLDING_REGISTERS ? Table::holdingRegisters
                                                                       : Table::inputRegisters;
      return governor.exists(table, address, count) ? 0 : kExceptionIllegalAddress;
    }
    case MODBUS_FC_WRITE_SINGLE_COIL:
      if (!governor.exists(Table::coils, address, 1)) return kExceptionIllegalAddress;
      // Field 4 holds the coil value, which must be exactly 0xFF00 (on) or 0x0000 (off).
      return count == 0xFF00 || count == 0 ? 0 : kExceptionIllegalValue;
    case MODBUS_FC_WRITE_SINGLE_REGISTER: {
      const uint16_t value = count;
      return governor.checkHoldingWrite(address, std::span(&value, 1));
    }
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
      // The byte count must match the coil count rounded up to whole bytes: 10 coils need (10 + 7)
      // / 8 = 2. The frame must also carry that many data bytes.
      if (!countWithin(count, MODBUS_MAX_WRITE_BITS) || !has(7) || request[6] != (count + 7) / 8 ||
          !has(7u + request[6])) {
        return kExceptionIllegalValue;
      }
      return governor.exists(Table::coils, address, count) ? 0 : kExceptionIllegalAddress;
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
      // Two bytes per register: 3 registers need byte count 6 and 6 data bytes after offset 7.
      if (!countWithin(count, MODBUS_MAX_WRITE_REGISTERS) || !has(7) || request[6] != 2 * count ||
          !has(7u + request[6])) {
        return kExceptionIllegalValue;
      }
      return governor.checkHoldingWrite(address, wordsAt(request, 7, count));
    case MODBUS_FC_MASK_WRITE_REGISTER: {
      if (!has(8)) return kExceptionIllegalValue;
      if (!governor.exists(Table::holdingRegisters, address, 1)) return kExceptionIllegalAddress;
      const uint16_t andMask = count;
      const uint16_t orMask = wordAt(request, 6);
      // The masked result is worked out here so that checkHoldingWrite can judge the value that
      // would actually be stored. For current 0x1234, AND 0x00F0 and OR 0x0005: 0x0030 | 0x0005 =
      // 0x0035.
      const auto result = static_cast<uint16_t>((governor.get(Table::holdingRegisters, address) & andMask) |
                                                (orMask & ~andMask));
      return governor.checkHoldingWrite(address, std::span(&result, 1));
    }
    case MODBUS_FC_WRITE_AND_READ_REGISTERS: {
      if (!has(11)) return kExceptionIllegalValue;
      const uint16_t writeAddress = wordAt(request, 6);
      const uint16_t writeCount = wordAt(request, 8);
      // Here `count` is the read count. The write count sits at offset 8 and its byte count at
      // offset 10.
      if (!countWithin(count, MODBUS_MAX_WR_READ_REGISTERS) ||
          !countWithin(writeCount, MODBUS_MAX_WR_WRITE_REGISTERS) || request[10] != 2 * writeCount ||
          !has(11u + request[10])) {
        return kExceptionIllegalValue;
      }
      if (!governor.exists(Table::holdingRegisters, address, count)) return kExceptionIllegalAddress;
      return governor.checkHoldingWrite(writeAddress, wordsAt(request, 11, writeCount));
    }
    default: return kIllegalFunction;
  }
}

std::vector<uint8_t> SlaveServer::captureReply(std::span<const uint8_t> request) {
  // The swap must be undone right after the call, or later replies and receives would use the
  // capture socket instead of the line.
  modbus_set_socket(ctx_, captureWrite_);
  const int rc = modbus_reply(ctx_, request.data(), static_cast<int>(request.size()), &mapping_);
  modbus_set_socket(ctx_, lineFd_);
  std::vector<uint8_t> reply;
  // A failed or empty reply yields no bytes, and the socket is not read.
  if (rc <= 0) return reply;
  uint8_t buffer[MODBUS_RTU_MAX_ADU_LENGTH];
  for (;;) {
    // MSG_DONTWAIT drains whatever modbus_reply wrote and stops when the socket is empty instead
    // of blocking.
    const ssize_t n = ::recv(captureRead_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) break;
    reply.insert(reply.end(), buffer, buffer + n);
  }
  return reply;
}

void SlaveServer::applyFault(std::vector<uint8_t>& reply) const {
  if (reply.size() < 4) return;
  // badCrc inverts the last byte, the CRC's high byte, so the frame fails its check.
  if (fault_.kind == FaultKind::badCrc) {
    reply.back() ^= 0xFF;
  } else if (fault_.kind == FaultKind::wrongSlave) {
    // wrongSlave strips the CRC, names the next slave and re-adds a valid CRC. Address 5 becomes
    // 6, and 247 wraps to 1.
    reply.resize(reply.size() - 2);
    reply[0] = static_cast<uint8_t>(setup_.address % 247 + 1);
    appendCrc(reply);
  }
}

SlaveServer::LineState SlaveServer::serveRequest(Clock::time_point now) {
  return setup_.framing == Framing::ascii ? serveAscii(now) : serveRtu(now);
}

SlaveServer::LineState SlaveServer::serveRtu(Clock::time_point now) {
  uint8_t buffer[MODBUS_RTU_MAX_ADU_LENGTH];
  const int length = modbus_receive(ctx_, buffer);
  if (length < 0) {
    // These errors mean the client side is gone. Any other failure, such as a timeout or a bad
    // CRC, is a broken frame.
    if (errno == EIO || errno == ECONNRESET || errno == EBADF) return LineState::hungUp;
    tcflush(lineFd_, TCIFLUSH);  // drop what is left of a broken frame
    return LineState::ok;
  }
  if (length == 0) {
    // A request for another slave. libmodbus now takes the next frame on the line for that
    // slave's reply and skips it; on our point-to-point line no such reply comes, so let it
    // skip an empty descriptor instead (it waits only the 1 us response time-out).
    modbus_set_socket(ctx_, captureRead_);
    modbus_receive(ctx_, buffer);
    modbus_set_socket(ctx_, lineFd_);
    // libmodbus read only as much of the frame as told it who it was for; the rest (noise, or a
    // frame of another framing) is dropped as a governor ignores a frame until the line is quiet.
    tcflush(lineFd_, TCIFLUSH);
    return LineState::ok;
  }
  const std::span<const uint8_t> request(buffer, static_cast<std::size_t>(length));
  // The answer may be empty, and then nothing is sent: a settings mismatch, the silent fault, a
  // broadcast, or a lagging write held back.
  std::vector<uint8_t> reply = answer(request, now);
  if (reply.empty()) return LineState::ok;
  applyFault(reply);
  schedule(std::move(reply), now);
  return LineState::ok;
}

SlaveServer::LineState SlaveServer::serveAscii(Clock::time_point now) {
  uint8_t buffer[512];
  // ASCII input bypasses libmodbus: raw bytes are buffered and split into frames by asciiInput_.
  const ssize_t n = ::read(lineFd_, buffer, sizeof buffer);
  if (n < 0) {
    if (errno == EIO || errno == ECONNRESET || errno == EBADF) return LineState::hungUp;
    return LineState::ok;
  }
  // A read of 0 bytes from the master side is taken as the line being hung up.
  if (n == 0) return LineState::hungUp;
  asciiInput_.add(std::span<const uint8_t>(buffer, static_cast<std::size_t>(n)));
  while (std::optional<std::vector<uint8_t>> adu = asciiInput_.next()) {
    // A frame needs at least a slave byte and a function byte to be answered.
    if (adu->size() < 2) continue;
    if ((*adu)[0] != setup_.address && (*adu)[0] != MODBUS_BROADCAST_ADDRESS) continue;
    std::vector<uint8_t> request = *adu;
    // Appending a CRC lets the ASCII frame take the same path as an RTU frame through answer,
    // checkRequest and modbus_reply. asciiReply then converts the RTU reply back.
    appendCrc(request);
    const std::vector<uint8_t> reply = answer(request, now);
    if (!reply.empty()) schedule(asciiReply(reply), now);
  }
  return LineState::ok;
}

std::vector<uint8_t> SlaveServer::answer(std::span<const uint8_t> request, Clock::time_point now) {
  // The governor reads the frame with its own line settings: with others it hears noise.
  if (!setup_.line.matches(lineFd_)) return {};
  ++traffic_.requestsHeard;
  // A silent governor still counts the request as heard.
  if (fault_.kind == FaultKind::silent) return {};
  std::vector<uint8_t> reply;
  if (fault_.kind == FaultKind::exception) {
    // The exception fault answers every request with the configured code, without checking it or
    // touching the governor.
    reply = exceptionReply(request, fault_.exceptionCode);
  } else {
    // The governor is refreshed for `now` before the check and the reply read its tables.
    governor_.refresh(now);
    if (const uint8_t code = checkRequest(governor_, request); code != 0) {
      reply = exceptionReply(request, code);
    } else {
      reply = captureReply(request);
      // Only write functions tell the governor that its parameters changed, and only after
      // libmodbus has applied them.
      if (isWrite(request[1])) governor_.parametersChanged(now);
    }
  }
  // A broadcast is processed, so its writes take effect, but it is never answered.
  if (request[0] == MODBUS_BROADCAST_ADDRESS) return {};
  // The first lagging write gets no reply, because laggingEcho_ starts empty.
  if (fault_.kind == FaultKind::lagging && isWrite(request[1])) {
    // This write's echo waits for the next write; the one before it answers this one.
    std::swap(reply, laggingEcho_);
  }
  return reply;
}

std::vector<uint8_t> SlaveServer::asciiReply(std::span<const uint8_t> rtuReply) const {
  // The two CRC bytes are dropped, because the ASCII frame carries its own check instead.
  std::vector<uint8_t> adu(rtuReply.begin(), rtuReply.end() - 2);
  // Uses the same wrap as applyFault: slave 247 is reported as 1.
  if (fault_.kind == FaultKind::wrongSlave) adu[0] = static_cast<uint8_t>(setup_.address % 247 + 1);
  std::vector<uint8_t> frame = asciiFrame(adu);
  if (fault_.kind == FaultKind::badCrc) {
    // The third-last character toggles between '0' and '1', and any other character becomes '0'.
    // The check value therefore no longer matches.
    uint8_t& lrcLow = frame[frame.size() - 3];
    lrcLow = lrcLow == '0' ? '1' : '0';
  }
  return frame;
}

void SlaveServer::schedule(std::vector<uint8_t> reply, Clock::time_point now) {
  // The delay applies only while the late fault is active; otherwise a reply is due at once.
  const auto delay = fault_.kind == FaultKind::late ? lateDelay_ : std::chrono::milliseconds(0);
  pending_.push_back({now + delay, std::move(reply)});
  // A reply due at once goes out before schedule returns.
  sendDueReplies(now);
}

std::optional<Clock::duration> SlaveServer::sendDueReplies(Clock::time_point now) {
  // Only the front is checked, so replies leave in the order they were scheduled, and one not yet
  // due holds back every reply behind it.
  while (!pending_.empty() && pending_.front().due <= now) {
    const std::vector<uint8_t>& bytes = pending_.front().bytes;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::write(lineFd_, bytes.data() + sent, bytes.size() - sent);
      // An interrupted write is retried from the same offset.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the line is gone: the reply is lost, as on a real cable
      sent += static_cast<std::size_t>(n);
    }
    pending_.pop_front();
  }
  traffic_.repliesHeld = pending_.size();
  if (pending_.empty()) return std::nullopt;
  // The time until the front reply is due. nullopt means nothing is waiting.
  return pending_.front().due - now;
}

}  // namespace sim
