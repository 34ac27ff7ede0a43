// Editing in the parameter table: a click reads the parameter back, a double click or Enter
// opens `txt_edit` over the Value cell, arrow keys step the value within its limits without any
// traffic, Enter sends it to the governor and reads the table back, and leaving the box throws
// the edit away by reading the governor's value again. Also the function code box.
#pragma once

#include "tool/ui/edit_state.h"

class Form1Model;

// Opens txt_edit over Value cell (row, col) of MSFlexGrid1 when it belongs to a present
// parameter (see OpenEditBox for keyAscii).
void GridEdit(Form1Model& f, GridEditState& s, int row, int col, int keyAscii);

// MSFlexGrid1 events; (row, col) is the grid's selected cell.
void MSFlexGrid1_Click(Form1Model& f, GridEditState& s, int row, int col);
void MSFlexGrid1_DblClick(Form1Model& f, GridEditState& s, int row, int col);
void MSFlexGrid1_KeyDown(Form1Model& f, GridEditState& s, int row, int col, int keyCode);
// The grid got the focus back or left its cell while txt_edit was open: the box's value, limited
// like a commit, stays in the edited cell and the box closes.
void MSFlexGrid1_LeaveCell(Form1Model& f, GridEditState& s);

// txt_edit events. Enter commits at its release when it went down in the box.
void txt_edit_KeyDown(Form1Model& f, GridEditState& s, int keyCode);
void txt_edit_KeyUp(Form1Model& f, GridEditState& s, int keyCode);
void txt_edit_LostFocus(Form1Model& f, GridEditState& s);

// A click on the bare window: the next click on a value reads it again.
void Form_Click(GridEditState& s);

// The function code box: a click reads the code; Enter writes the box's code (text that holds
// no number becomes "0"; the code is limited to 0 .. 32767).
void txtFunctionCode_Click(Form1Model& f);
void txtFunctionCode_KeyUp(Form1Model& f, int keyCode);
