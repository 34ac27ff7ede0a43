// A governor as the tool knows it after identification and Read All, filled straight into the
// model: model 7630, hardware 0, software 33, 10 monitored values, 23 setup parameters (number 7
// not present), 19 menu parameters. Its table is the one in data/valid.txt.
#pragma once

#include <QString>
#include <QStringList>

class Form1Model;

namespace testgov {

inline constexpr int kParamCount = 23;
inline constexpr int kAbsentParam = 6;        // index of parameter 7, named with a dash
inline constexpr int kNarrowParam = 3;        // limits 100 .. 200
inline constexpr int kRightBlockParam = 21;   // limits 5 .. 300, in the table's second block

// Tuning rows: 0 -> parameter 4 (kNarrowParam), 1 -> parameter 2, 2 empty, 3 -> parameter 7
// (not present), 4 -> parameter 45 (no such parameter), 5 -> parameter 22 (kRightBlockParam).
inline constexpr int kTuningNarrowRow = 0;
inline constexpr int kTuningRightBlockRow = 5;

QString ValueText(int p);  // the value the table shows after Read All
QString MinimumText(int p);
QString MaximumText(int p);

// Identifies the governor, names and limits its parameters, fills its values and its tuning
// view. Nothing is queued.
void IdentifyTestGovernor(Form1Model& f);

// The Value cells of parameters 0 .. paramCount - 1.
QStringList ValueCells(Form1Model& f);

// The bytes of a file.
QByteArray FileBytes(const QString& path);

}  // namespace testgov
