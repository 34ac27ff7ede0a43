// Write All: the identity check that the governor whose configuration is loaded is still the one
// connected, one write per present parameter with the progress bar, and the end, which names
// every parameter that did not reach the governor.
#pragma once

class Form1Model;

inline constexpr const char* kDifferentGovernorMessage =
    "Detected a different governor. Write aborted and a Read All is pending";

inline constexpr const char* kNoGovernorLoadedMessage =
    "No governor's configuration is loaded: Read All first. Nothing was written.";

// Locks the window, switches monitoring off and queues the identity check (request code 7 with
// writeVerifyPending set). Without a loaded governor it only says so: nothing is queued.
void cmdWriteAll_Click(Form1Model& f);

// The check found the same governor: one write (request code 1) per present parameter, in
// parameter order, and the progress bar in place of the Write All button. With no present
// parameter it says so and unlocks the window.
void StartWriteAll(Form1Model& f);

// The check found another governor: nothing is written, the message is shown and a Read All
// starts. Does nothing once the check has ended.
void DifferentGovernor(Form1Model& f);

// The identification chain of the check went unanswered: nothing was written; the window is
// unlocked and the user is told.
void WriteAllCheckUnanswered(Form1Model& f);

// Sends the Value cell of parameter editedParamIndex to its register. True when the write went
// out. A cell without a number that fits a register is not sent (during Write All it is reported
// at the end).
bool WriteParameter(Form1Model& f);

// The end of the write on the link: confirmed (WriteDone) or failed (CommError).
void WriteAllWriteConfirmed(Form1Model& f);
void WriteAllWriteFailed(Form1Model& f);
// The scheduler stopped waiting for a write.
void WriteAllWriteAbandoned(Form1Model& f);
