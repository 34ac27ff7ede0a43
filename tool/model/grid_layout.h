// Layout of the three grids: sizes, headers, banding and the two layouts of the parameter table
// (Default/Minimum/Maximum columns, or Default only beside the status frame).
#pragma once

class Form1Model;

// Grid dimensions and widths in twips.
struct GridLayout {
  static constexpr int kParamRows = 21;
  static constexpr int kParamCols = 11;
  static constexpr int kStatusRows = 18;
  static constexpr int kTuningRows = 21;
  static constexpr int kNameWidth = 2100;
  static constexpr int kValueWidth = 810;
  static constexpr int kSeparatorWidth = 200;
  static constexpr int kShortNameWidth = 1900;
  static constexpr int kGridTop = 840;
  static constexpr int kGridLeft = 240;
  static constexpr int kFrameMargin = 540;
};

// Lays out MSFlexGrid1, MSFlexGrid2 and MSFlexGrid3 (and the Min/Max layout of the table).
void LayoutGrids(Form1Model& f);

// The table with its Default, Minimum and Maximum columns: minMaxShown True, "View Status",
// status frame hidden, widths and headers restored.
void ShowMinMaxColumns(Form1Model& f);

// The table with Default only and the status frame beside it: minMaxShown False,
// "View Min/Max".
void ShowStatusColumns(Form1Model& f);

// Clears rows 1..20 of the table and the tuning view, rows 1..17 of the status view.
void ClearGrids(Form1Model& f);
