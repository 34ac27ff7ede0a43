// The answers of the identification chain: the legacy signature (request code 7), the
// identification block (6) and the hardware block (8). In normal mode they fill the hidden
// identification boxes, load the governor's configuration and queue the block reads; while
// writeVerifyPending is set they compare the governor with the boxes instead (the check before
// Write All).
#pragma once

#include <cstdint>

class Form1Model;

// Largest identification numbers the nine-digit governor key holds.
inline constexpr int16_t kMaxModelNumber = 9999;
inline constexpr int16_t kMaxHardwareNumber = 999;
inline constexpr int16_t kMaxSoftwareNumber = 99;
// Software numbers from this one on report a hardware block.
inline constexpr int16_t kFirstSoftwareWithHardwareBlock = 20;

// Times the chain starts again from the legacy signature after a failed read at 40901 before it
// gives up: a device that answers 40021 but refuses 40901 is not taken for a governor.
inline constexpr int kMaxIdentificationRestarts = 2;

void HandleLegacyIdentification(Form1Model& f);
void HandleIdentification(Form1Model& f);
void HandleHardwareIdentification(Form1Model& f);

// The read of the identification block (40901) failed: the chain starts again from the legacy
// signature, at most kMaxIdentificationRestarts times; after that the read is left to the tick's
// time-out, which ends the chain without a governor.
void IdentificationReadFailed(Form1Model& f);
