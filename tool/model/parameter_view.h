// The parameter view of the window and the title that follows the model number.
#pragma once

#include <QString>

class Form1Model;

// Shows the parameter table (and the status frame when the status layout is on), hides the
// chart, tuning and save-data frames, checks View > Parameters. Timer1 keeps its state.
void ShowParameterView(Form1Model& f);

// Sets txtrd_model_num; when the text changes, Label1 := "TLV-" & model & " Parameter Setup".
void SetModelNumText(Form1Model& f, const QString& text);
