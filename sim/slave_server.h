// The Modbus RTU slave (node 1) on the simulated line, with libmodbus as the protocol engine.
// Requests are checked against the governor's register map before libmodbus answers them; the
// reply is captured, shaped by the active fault, and sent at once or after the late delay.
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

#include "sim/fault.h"
#include "sim/governor.h"

namespace sim {

constexpr int kSlaveAddress = 1;

class SlaveServer {
 public:
  static std::unique_ptr<SlaveServer> create(int lineFd, Governor& governor, const Fault& fault,
                                             std::chrono::milliseconds lateDelay,
                                             std::string& error);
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

 private:
  SlaveServer(modbus_t* ctx, int lineFd, int captureWrite, int captureRead, Governor& governor,
              const Fault& fault, std::chrono::milliseconds lateDelay);
  void bindMapping();
  std::vector<uint8_t> captureReply(std::span<const uint8_t> request);
  void applyFault(std::vector<uint8_t>& reply) const;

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
  modbus_mapping_t mapping_{};
  std::deque<PendingReply> pending_;
};

}  // namespace sim
