// The simulated governor's register image: which registers exist, which may be written and within
// which limits, and the live values that follow the engine.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <utility>

#include "sim/engine.h"
#include "sim/governor_builds.h"
#include "sim/register_map.h"

namespace sim {

// Modbus exception codes the governor answers with.
constexpr uint8_t kExceptionIllegalAddress = 2;
constexpr uint8_t kExceptionIllegalValue = 3;

class Governor {
 public:
  static constexpr std::size_t kCoilCount = 16;
  static constexpr std::size_t kDiscreteInputCount = 16;
  static constexpr std::size_t kInputRegisterCount = 17;

  // Plugs in a freshly started governor of `build` (forgets values written and pinned before).
  void load(const GovernorBuild& build, Clock::time_point now);
  const GovernorBuild& build() const { return *build_; }

  // True when registers address .. address + count - 1 of `table` all exist.
  bool exists(Table table, uint32_t address, uint32_t count) const;
  // 0 when `values` may be written to the holding registers from `address` on, else the
  // exception code: 2 for a register that does not exist or is read-only, 3 for a setup
  // parameter (or function code) outside its minimum and maximum.
  uint8_t checkHoldingWrite(uint32_t address, std::span<const uint16_t> values) const;

  // Brings the live registers (monitored values, chart block, input registers, discrete
  // inputs) to `now`; registers pinned by set() keep their value.
  void refresh(Clock::time_point now);
  // Call after setup parameters were written: the engine follows a new rated speed.
  void parametersChanged(Clock::time_point now);

  uint16_t get(Table table, uint16_t address) const;
  // Stores a value without the write checks (the bench technician's back door); a live register
  // set this way stays pinned at that value until the next load().
  void set(Table table, uint16_t address, uint16_t value, Clock::time_point now);

  // Registers address .. address + count - 1 of the holding table stop existing (a governor of
  // the build that lacks them): reads and writes that touch them are refused with exception 2.
  // load() plugs in a whole governor again.
  void refuse(uint32_t address, uint32_t count);

  // Storage handed to the protocol engine; sizes are the constants above and holding::kSize.
  uint16_t* holdingRegisters() { return holding_.data(); }
  uint16_t* inputRegisters() { return inputRegisters_.data(); }
  uint8_t* coils() { return coils_.data(); }
  uint8_t* discreteInputs() { return discreteInputs_.data(); }

 private:
  bool holdingExists(uint32_t address) const;
  bool isPinned(Table table, uint16_t address) const;
  std::span<const uint16_t> parameters() const;

  const GovernorBuild* build_ = nullptr;
  Engine engine_;
  std::array<uint16_t, holding::kSize> holding_{};
  std::array<uint16_t, kInputRegisterCount> inputRegisters_{};
  std::array<uint8_t, kCoilCount> coils_{};
  std::array<uint8_t, kDiscreteInputCount> discreteInputs_{};
  std::set<std::pair<Table, uint16_t>> pinned_;
  std::set<uint32_t> refused_;
};

}  // namespace sim
