// Read All: the button, the controls it locks until the configuration is loaded, and how far the
// chain of identification and block reads has got (f.exchange.readAll).
#pragma once

#include <cstdint>
#include <initializer_list>

class Form1Model;

// Forgets the governor shown (identification boxes, function code, grids, labels), puts the table
// back into its Min/Max layout, locks the controls that need a loaded configuration and queues
// the identification (request code 7).
void cmdReadAll_Click(Form1Model& f);

// Records whether an identified governor's configuration is loaded and enables the commands
// that need one exactly then. Losing the governor also switches monitoring off.
void SetGovernorLoaded(Form1Model& f, bool loaded);

// Enables the commands that need a loaded governor when one is loaded, disables them otherwise.
void ApplyGovernorCommands(Form1Model& f);

// An identification chain in normal mode has begun answering.
void NoteIdentifying(Form1Model& f);

// Queues the block reads of the loaded governor, each with argument 0, in the order given.
void QueueValueBlocks(Form1Model& f, std::initializer_list<int16_t> codes);

// A block read ended: answered (its handler ran) or given up. The last one ends the Read All.
void NoteBlockEnded(Form1Model& f, bool answered);

// The identification went unanswered or was refused: the chain ends here; the commands that
// need a loaded governor stay disabled.
void NoteReadAllFailed(Form1Model& f);

// No governor was identified on the port: the window says so and the chain ends.
void NoteNoGovernor(Form1Model& f);

// True for the request codes of the identification chain (7, 6, 8).
bool IsIdentificationCode(int32_t code);

// True while the ring still holds a request of the identification chain.
bool IdentificationQueued(const Form1Model& f);
