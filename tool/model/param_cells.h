// A parameter's Value, Minimum and Maximum cells in the model's parameter table, and the tuning
// view that mirrors the table's values.
#pragma once

#include <QString>

#include "tool/values/param_limits.h"

class Form1Model;

// Parameter index of a Value cell of MSFlexGrid1 (column 1 or 7, rows 1..40), -1 for any other
// cell and for indices at or above paramCount.
int ParamIndexFromCell(const Form1Model& f, int row, int col);

// currentValueText := text of p's Value cell ("" for p outside 0..39).
void GetParamValueText(Form1Model& f, int p);

// Writes p's Value cell, then refreshes the tuning view's values. p outside 0..39 is ignored.
void SetParamValueText(Form1Model& f, int p, const QString& text);

// Every tuning row with a parameter shows that parameter's value; the others are empty.
void RefreshTuningMirror(Form1Model& f);

// The limits in p's Minimum and Maximum cells.
ParamLimits LimitsOf(const Form1Model& f, int p);
