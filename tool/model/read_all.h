// Read All: the button, the controls it locks until the configuration is loaded, and how far the
// chain of identification and block reads has got (f.exchange.readAll).
#pragma once

#include <cstdint>
#include <initializer_list>

class Form1Model;

// Forgets the governor shown (identification boxes, grids, labels), puts the table back into its
// Min/Max layout, locks the controls that need a loaded configuration and queues the
// identification (request code 7).
void cmdReadAll_Click(Form1Model& f);

// Gives back the controls cmdReadAll_Click locked (the configuration load gives them back too).
void UnlockAfterReadAll(Form1Model& f);

// An identification chain in normal mode has begun answering.
void NoteIdentifying(Form1Model& f);

// Queues the block reads of the loaded governor, each with argument 0, in the order given.
void QueueValueBlocks(Form1Model& f, std::initializer_list<int16_t> codes);

// A block read ended: answered (its handler ran) or given up. The last one ends the Read All.
void NoteBlockEnded(Form1Model& f, bool answered);

// The identification went unanswered or was refused: the chain ends here and the locked controls
// come back.
void NoteReadAllFailed(Form1Model& f);

// True for the request codes of the identification chain (7, 6, 8).
bool IsIdentificationCode(int32_t code);

// True while the ring still holds a request of the identification chain.
bool IdentificationQueued(const Form1Model& f);
