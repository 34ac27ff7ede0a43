/*
 * Identifies whatever answers at one slave address by reading registers directly. It reads the
 * legacy block first, whose signature names a 7710 or 7630, then the current identification, and
 * for software 20 and later the hardware block. The outcome tells apart silence, a slave that
 * answered but gave no identity, and an identified governor.
 */
#include "tool/scan/governor_probe.h"

#include "brennix/brennix.h"
#include "tool/model/governor_config.h"
#include "tool/model/governor_requests.h"
#include "tool/scan/register_probe.h"

namespace {

namespace reg = governor_registers;

constexpr int16_t kFirstHardwareSoftware = 20;
constexpr int kLastException = 255;

bool IsException(int result) { return result >= 1 && result <= kLastException; }

ScanIdentity Identity(int16_t model, int16_t hardware, int16_t software) {
  ScanIdentity id{QString::number(model), QString::number(hardware), QString::number(software), {}};
  id.key = GovernorKey(id.model, id.hardware, id.software);
  return id;
}

}  // namespace

ProbeOutcome ProbeGovernor(platform::SerialPort& port, ScanFraming framing, int slave, int timeoutMs) {
  ProbeOutcome outcome;
  int16_t r[reg::kIdentificationCount] = {};
  outcome.result = ReadRegisters(port, framing, slave, reg::kLegacyIdentification, reg::kLegacyIdentificationCount,
                                 timeoutMs, r);
  // Only an answer from this slave (values or an exception) says that something is there.
  if (outcome.result != MB_OK && !IsException(outcome.result)) return outcome;
  // From here on a failing read still counts as an answer, and its result code is left in the
  // outcome for the caller.
  outcome.answered = true;
  // An exception to the legacy read skips the signature test and goes on to the current
  // identification.
  if (outcome.result == MB_OK && HasLegacySignature(r[1], r[2], r[3])) {
    outcome.governor = Identity(IsLegacy7710(r[0]) ? 7710 : 7630, 0, 0);
    return outcome;
  }
  outcome.result = ReadRegisters(port, framing, slave, reg::kIdentification, reg::kIdentificationCount, timeoutMs, r);
  if (outcome.result != MB_OK) return outcome;
  const int16_t model = r[0];
  const int16_t software = r[1];
  // Software before 20 has no hardware block and keeps hardware 0.
  int16_t hardware = 0;
  if (software >= kFirstHardwareSoftware) {
    int16_t h[reg::kHardwareIdentificationCount] = {};
    outcome.result = ReadRegisters(port, framing, slave, reg::kHardwareIdentification,
                                   reg::kHardwareIdentificationCount, timeoutMs, h);
    if (outcome.result != MB_OK) return outcome;
    hardware = h[1];
  }
  outcome.governor = Identity(model, hardware, software);
  return outcome;
}
