// What ReadDone does for each request code, set up from one table: the handler of the answer,
// and whether it counts towards the end of Read All. The codes of no entry (the writes 1 and
// 12) run nothing.
#pragma once

#include <cstdint>

class Form1Model;

// True for the codes whose read answer continues a chain (2 to 11 and 13).
bool HasReadContinuation(int16_t code);

// Fills f.readContinuation from the table.
void InstallReadContinuations(Form1Model& f);
