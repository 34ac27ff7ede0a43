// The Help menu and Ctrl+F1 in the parameter table: which help file and page each opens, and
// the message when it cannot.
#pragma once

#include <QString>

class Form1Model;

inline constexpr const char* kParametersPage = "html\\Parameters.htm";
inline constexpr const char* kGovernorContentsPage = "html\\GovernorHelpContents.htm";
inline constexpr const char* kToolHelpPage = "html\\KELMORA_HELP.htm";
inline constexpr const char* kGovernorNotIdentified = "Governor Model Not Yet Identified";

// Program folder & "/TLV-" & model (4 digits) & hardware (3) & software (2) & ".chm", the
// numbers zero-padded ("7630", "0", "5" give "TLV-763000005.chm"); a text that is no number
// stands as it is.
QString GovernorHelpFile(const Form1Model& f);
// Program folder & "/KELMORA_HELP.chm".
QString ToolHelpFile(const Form1Model& f);

// Messages when a help file or page cannot be shown.
QString HelpFileMissingText(const QString& file);
QString HelpFileDamagedText(const QString& file);
QString HelpPageMissingText(const QString& file, const QString& page);

// Opens `page` of help file `file` in the help viewer (f.showHelpTopic). A missing or damaged
// file, or a page the file does not hold, gives a message instead. True when the page was shown.
bool ShowHtmlHelp(Form1Model& f, const QString& file, const QString& page);

// The Help menu. The governor's help needs an identified governor; before that the message
// "Governor Model Not Yet Identified" is shown instead.
void mnuHelpDefinitions_Click(Form1Model& f);
void mnuHelpGovernor_Click(Form1Model& f);
void mnuHelpKelmora_Click(Form1Model& f);

// Key release in the parameter table: Ctrl+F1 (key code 112, shift state 2 = Ctrl alone) on a
// parameter's value cell opens the parameter definitions of the governor's help. Any other key,
// modifier or cell does nothing. True when the key was the help key on a value cell.
inline constexpr int kKeyF1 = 112;
inline constexpr int kShiftCtrl = 2;
bool MSFlexGrid1_HelpKeyUp(Form1Model& f, int keyCode, int shift, int row, int col);
