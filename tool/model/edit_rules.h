// Small facts about the identified governor that the editors ask.
#pragma once

#include <QString>

class Form1Model;

// p is a parameter index of the table whose slot is in use.
bool IsPresentParam(const Form1Model& f, int p);

// The Value cell text of p.
QString ValueCellText(Form1Model& f, int p);

// A write of p's Value cell waits in the request queue. A value read back from the governor
// before that write is sent is older than what the cell holds, and must not replace it: the
// write would send the governor's old value instead of the edited one.
bool ParamWriteQueued(const Form1Model& f, int p);

// The governor reports Default, Minimum and Maximum blocks; the two legacy models ("763000000"
// and "771000000") do not, their limits are built into the tool.
bool HasLimitBlocks(const Form1Model& f);
