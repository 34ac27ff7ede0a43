// Editing in the tuning view: each row mirrors one parameter of the table. A click reads that
// parameter back, a double click opens `txt_edit_tuning` over the row's value, arrow keys step
// the box's value, and Enter puts the value into the table and sends it to the governor. Values
// are limited to 0 .. 32767 and to the parameter's Minimum and Maximum in the table, so the
// tuning view never sends what the table editor would refuse.
#pragma once

#include "tool/ui/edit_state.h"

class Form1Model;

// The parameter index tuning row t mirrors, or -1 when the row is empty or its parameter is not
// present.
int TuningParamIndex(const Form1Model& f, int t);

// Opens txt_edit_tuning over Value cell (row, col) of MSFlexGrid3 when its row mirrors a
// present parameter.
void GridEditTuning(Form1Model& f, GridEditState& s, int row, int col, int keyAscii);

// MSFlexGrid3 events; (row, col) is the grid's selected cell. Both are ignored during Write All.
void MSFlexGrid3_Click(Form1Model& f, GridEditState& s, int row, int col);
void MSFlexGrid3_DblClick(Form1Model& f, GridEditState& s, int row, int col);

// txt_edit_tuning events. Enter commits at its release when it went down in the box; leaving
// the box closes it, nothing is written or read.
void txt_edit_tuning_KeyDown(Form1Model& f, GridEditState& s, int keyCode);
void txt_edit_tuning_KeyUp(Form1Model& f, GridEditState& s, int keyCode);
void txt_edit_tuning_LostFocus(Form1Model& f, GridEditState& s);
