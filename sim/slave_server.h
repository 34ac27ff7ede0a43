// The Modbus slave on the simulated line, with libmodbus as the protocol engine: RTU, or ASCII
// frames turned into RTU requests and their replies back. Requests are checked against the
// governor's register map before libmodbus answers them; the reply is captured, shaped by the
// active fault, and sent at once or after the late delay. A request that arrives while the
// master's line settings differ from the governor's gets no answer, as on a real line.
#pragma once

#include <modbus.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/ascii_frame.h"
#include "sim/fault.h"
#include "sim/governor.h"
#include "sim/line_match.h"
#include "sim/line_traffic.h"

namespace sim {

enum class Framing { rtu, ascii };

// How the governor is reached: its slave address, framing and line settings.
struct SlaveSetup {
  int address = 1;
  Framing framing = Framing::rtu;
  LineMatch line;
};

class SlaveServer {
 public:
  static std::unique_ptr<SlaveServer> create(int lineFd, Governor& governor, const Fault& fault,
                                             std::chrono::milliseconds lateDelay,
                                             const SlaveSetup& setup, std::string& error);
  ~SlaveServer();
  SlaveServer(const SlaveServer&) = delete;
  SlaveServer& operator=(const SlaveServer&) = delete;

  enum class LineState { ok, hungUp };
  // Reads one request that is waiting on the line and answers it (or schedules the answer).
  LineState serveRequest(Clock::time_point now);
  // Sends the scheduled replies that are due; returns how long until the next one is due.
  std::optional<Clock::duration> sendDueReplies(Clock::time_point now);

  // Exception code (0 = none) that the governor gives to a well-formed request `request`.
  static uint8_t checkRequest(const Governor& governor, std::span<const uint8_t> request);

  const LineTraffic& traffic() const { return traffic_; }

 private:
  SlaveServer(modbus_t* ctx, int lineFd, int captureWrite, int captureRead, Governor& governor,
              const Fault& fault, std::chrono::milliseconds lateDelay, const SlaveSetup& setup);
  void bindMapping();
  LineState serveRtu(Clock::time_point now);
  LineState serveAscii(Clock::time_point now);
  // The RTU reply (with its CRC, before any fault) to an RTU request; empty for none.
  std::vector<uint8_t> answer(std::span<const uint8_t> request, Clock::time_point now);
  std::vector<uint8_t> captureReply(std::span<const uint8_t> request);
  void applyFault(std::vector<uint8_t>& reply) const;
  // The ASCII frame of an RTU reply, shaped by the fault.
  std::vector<uint8_t> asciiReply(std::span<const uint8_t> rtuReply) const;
  void schedule(std::vector<uint8_t> reply, Clock::time_point now);

  struct PendingReply {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
  };

  modbus_t* ctx_;
  int lineFd_;
  int captureWrite_;  // libmodbus writes its replies here ...
  int captureRead_;   // ... and we take them out here
  Governor& governor_;
  const Fault& fault_;
  std::chrono::milliseconds lateDelay_;
  SlaveSetup setup_;
  AsciiFrameReader asciiInput_;
  modbus_mapping_t mapping_{};
  std::deque<PendingReply> pending_;
  std::vector<uint8_t> laggingEcho_;  // the last write's echo, under the lagging fault
  LineTraffic traffic_;
};

}  // namespace sim
