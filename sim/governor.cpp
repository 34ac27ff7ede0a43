/*
 * Holds the simulated governor's four Modbus tables and fills them from a GovernorBuild. load
 * writes the setup parameters with their defaults and limits (or the legacy signature), the
 * identification words and the initial coils, then starts the engine at the build's rated speed.
 * refresh recomputes the live registers from the engine and skips any register pinned by set.
 * exists and checkHoldingWrite decide which addresses answer and which writes are accepted, and
 * both honour the refused set. load must run first, because most methods dereference build_.
 */
#include "sim/governor.h"

#include "sim/readings.h"

namespace sim {
namespace {

constexpr int kFunctionCodeMinimum = 0;
constexpr int kFunctionCodeMaximum = 255;
constexpr uint16_t kLegacySignatureTail[] = {5, 1, 1};  // 40022..40024
constexpr uint8_t kInitialCoils[Governor::kCoilCount] = {1, 0, 1, 0, 0, 0, 0, 0,
                                                          1, 0, 0, 0, 0, 0, 0, 0};
// Discrete inputs beyond the four status bits: wired switches that do not change.
constexpr uint8_t kFixedDiscreteInputs[Governor::kDiscreteInputCount] = {0, 0, 0, 0, 1, 0, 1, 0,
                                                                          0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint16_t kStatusBitOrder[] = {kStatusRunning, kStatusInControl, kStatusOverspeed,
                                        kStatusRamping};

// The range is half-open. within(5, 3, 2) covers addresses 3 and 4, so it is false.
bool within(uint32_t address, uint32_t first, uint32_t count) {
  return address >= first && address < first + count;
}

std::size_t tableSize(Table table) {
  switch (table) {
    case Table::coils: return Governor::kCoilCount;
    case Table::discreteInputs: return Governor::kDiscreteInputCount;
    case Table::inputRegisters: return Governor::kInputRegisterCount;
    case Table::holdingRegisters: return holding::kSize;
  }
  return 0;
}

}  // namespace

void Governor::load(const GovernorBuild& build, Clock::time_point now) {
  build_ = &build;
  pinned_.clear();
  refused_.clear();
  holding_.fill(0);
  inputRegisters_.fill(0);
  const std::size_t n = build.parameters.size();
  for (std::size_t p = 0; p < n; ++p) {
    const SetupParameter& param = build.parameters[p];
    // Parameter p sits at holding::kParameters + p. Non-legacy builds also store its default,
    // minimum and maximum at the same offset p in their own blocks.
    holding_[holding::kParameters + p] = static_cast<uint16_t>(param.value);
    if (!build.legacy) {
      holding_[holding::kDefaults + p] = static_cast<uint16_t>(param.defaultValue);
      holding_[holding::kMinimums + p] = static_cast<uint16_t>(param.minimum);
      holding_[holding::kMaximums + p] = static_cast<uint16_t>(param.maximum);
    }
  }
  if (build.legacy) {
    for (std::size_t i = 0; i < std::size(kLegacySignatureTail); ++i) {
      // Only the signature words after the first are fixed here. The first is whatever the
      // parameter loop stored, which on legacy builds is parameter 21.
      holding_[holding::kLegacySignature + 1 + i] = kLegacySignatureTail[i];
    }
    holding_[holding::kLegacyFunctionCode] = build.functionCode;
  } else {
    holding_[holding::kFunctionCode] = build.functionCode;
    const uint16_t identification[] = {build.model, build.software, build.monitoredCount(),
                                       static_cast<uint16_t>(n), build.menuCount};
    for (std::size_t i = 0; i < std::size(identification); ++i) {
      holding_[holding::kIdentification + i] = identification[i];
    }
    holding_[holding::kHardwareIdentification] = build.configCount;
    holding_[holding::kHardwareIdentification + 1] = build.hardware;
  }
  std::copy(std::begin(kInitialCoils), std::end(kInitialCoils), coils_.begin());
  // The rated speed is read back from the parameters just stored, and refresh then fills the live
  // registers at once.
  engine_.start(ratedSpeedHz(build, parameters()), now);
  refresh(now);
}

std::span<const uint16_t> Governor::parameters() const {
  return {holding_.data() + holding::kParameters, build_->parameters.size()};
}

bool Governor::holdingExists(uint32_t address) const {
  const GovernorBuild& b = *build_;
  const uint32_t n = static_cast<uint32_t>(b.parameters.size());
  // A refused address counts as missing, even if it is live or a parameter.
  if (refused_.contains(address)) return false;
  if (within(address, holding::kMonitored, b.monitoredCount()) ||
      within(address, holding::kChart, holding::kChartCount)) {
    return true;
  }
  // On a legacy build, every address up to the function code exists, with no gaps.
  if (b.legacy) return address <= holding::kLegacyFunctionCode;
  return within(address, holding::kParameters, n) || within(address, holding::kDefaults, n) ||
         within(address, holding::kMinimums, n) || within(address, holding::kMaximums, n) ||
         address == holding::kFunctionCode ||
         within(address, holding::kIdentification, holding::kIdentificationCount) ||
         (b.software >= 20 && within(address, holding::kHardwareIdentification,
                                     holding::kHardwareIdentificationCount));
}

bool Governor::exists(Table table, uint32_t address, uint32_t count) const {
  // count 0 fails. A range running past the table end fails as a whole, so a read of 3 starting
  // two before the end is refused.
  if (count == 0 || address + count > tableSize(table)) return false;
  if (table != Table::holdingRegisters) return true;
  for (uint32_t a = address; a < address + count; ++a) {
    if (!holdingExists(a)) return false;
  }
  return true;
}

void Governor::refuse(uint32_t address, uint32_t count) {
  // Addresses at or beyond holding::kSize are never added, however large count is.
  for (uint32_t a = address; a < address + count && a < holding::kSize; ++a) refused_.insert(a);
}

uint8_t Governor::checkHoldingWrite(uint32_t address, std::span<const uint16_t> values) const {
  const GovernorBuild& b = *build_;
  const uint32_t n = static_cast<uint32_t>(b.parameters.size());
  const uint32_t functionCodeAddress = b.legacy ? holding::kLegacyFunctionCode : holding::kFunctionCode;
  // Only setup parameters and the function code are writable. On a legacy build the first
  // signature word is parameter 21; the other three are read-only.
  for (std::size_t i = 0; i < values.size(); ++i) {
    const uint32_t a = address + static_cast<uint32_t>(i);
    // Every address is checked before any value, so a write that has both a bad address and a bad
    // value answers 2. Addresses at or past the parameter count are writable only when they are
    // the function code.
    if ((a >= n && a != functionCodeAddress) || refused_.contains(a)) return kExceptionIllegalAddress;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const uint32_t a = address + static_cast<uint32_t>(i);
    // Register words are compared as signed. 65535 counts as -1, so a minimum of 0 rejects it, and
    // raw values from 32768 upward are below the function code minimum.
    const int value = static_cast<int16_t>(values[i]);
    const bool inRange = a == functionCodeAddress
                             ? value >= kFunctionCodeMinimum && value <= kFunctionCodeMaximum
                             : value >= b.parameters[a].minimum && value <= b.parameters[a].maximum;
    if (!inRange) return kExceptionIllegalValue;
  }
  return 0;
}

bool Governor::isPinned(Table table, uint16_t address) const {
  return pinned_.count({table, address}) != 0;
}

void Governor::refresh(Clock::time_point now) {
  const ReadingsInput in{*build_, parameters(), engine_, now};
  const std::vector<uint16_t> monitored = monitoredValues(in);
  for (uint16_t i = 0; i < build_->monitoredCount(); ++i) {
    const auto address = static_cast<uint16_t>(holding::kMonitored + i);
    // monitoredValues gives one value per monitored row. A pinned address keeps the value set()
    // gave it.
    if (!isPinned(Table::holdingRegisters, address)) holding_[address] = monitored[i];
  }
  const auto chart = chartBlock(in);
  for (uint16_t i = 0; i < holding::kChartCount; ++i) {
    const auto address = static_cast<uint16_t>(holding::kChart + i);
    if (!isPinned(Table::holdingRegisters, address)) holding_[address] = chart[i];
  }
  // Input registers mirror the monitored values the build has.
  for (uint16_t i = 0; i < kInputRegisterCount; ++i) {
    if (isPinned(Table::inputRegisters, i)) continue;
    // Each input register copies the holding monitored register refreshed just above, so a pinned
    // holding value shows here as well. Registers beyond the build's monitored count read 0.
    inputRegisters_[i] = i < build_->monitoredCount() ? holding_[holding::kMonitored + i] : 0;
  }
  const uint16_t status = statusBits(in);
  for (uint16_t i = 0; i < kDiscreteInputCount; ++i) {
    if (isPinned(Table::discreteInputs, i)) continue;
    // The first four discrete inputs are status bits in kStatusBitOrder, and the rest come from
    // the fixed table.
    discreteInputs_[i] = i < std::size(kStatusBitOrder) ? ((status & kStatusBitOrder[i]) != 0)
                                                         : kFixedDiscreteInputs[i];
  }
}

void Governor::parametersChanged(Clock::time_point now) {
  engine_.retarget(ratedSpeedHz(*build_, parameters()), now);
}

uint16_t Governor::get(Table table, uint16_t address) const {
  switch (table) {
    case Table::coils: return coils_[address];
    case Table::discreteInputs: return discreteInputs_[address];
    case Table::inputRegisters: return inputRegisters_[address];
    case Table::holdingRegisters: return holding_[address];
  }
  return 0;
}

void Governor::set(Table table, uint16_t address, uint16_t value, Clock::time_point now) {
  // A refused or missing address is ignored silently, while limits are not checked at all.
  if (!exists(table, address, 1)) return;
  switch (table) {
    // Coils are not pinned, because refresh never overwrites them.
    case Table::coils: coils_[address] = value != 0; return;
    case Table::discreteInputs:
      discreteInputs_[address] = value != 0;
      pinned_.insert({table, address});
      return;
    case Table::inputRegisters:
      inputRegisters_[address] = value;
      pinned_.insert({table, address});
      return;
    case Table::holdingRegisters:
      holding_[address] = value;
      // Writing a live register pins it. Any other holding write recomputes the rated speed, and
      // retarget does nothing if that speed is unchanged.
      if (within(address, holding::kMonitored, build_->monitoredCount()) ||
          within(address, holding::kChart, holding::kChartCount)) {
        pinned_.insert({table, address});
      } else {
        parametersChanged(now);
      }
      return;
  }
}

}  // namespace sim
