// The printed setup data: a heading that names the governor build and its firmware, an empty
// line, then one "name = value" line per parameter.
#pragma once

#include <QStringList>

class Form1Model;

// "TLV-<model>-<hardware> firmware rev. <software>", "", then for p = 0 .. paramCount - 1 the
// Name cell, " = " and the Value cell as the table shows them.
QStringList PrintLines(Form1Model& f);
