// The floating edit boxes of the parameter table (`txt_edit`) and the tuning view
// (`txt_edit_tuning`), and what the editing routines remember between events.
#pragma once

#include <QString>
#include <cstdint>

// An edit box laid over a grid cell: text, selection, and place in twips on the window.
struct EditBoxState {
  QString text;
  int selStart = 0;
  int selLength = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool visible = false;
  // Enter went down while the box was open: its release commits. The release of the Enter that
  // opened the box from the grid arrives without it and commits nothing.
  bool enterDown = false;
};

struct GridEditState {
  EditBoxState txt_edit;
  EditBoxState txt_edit_tuning;
  int16_t editParamIndex = 0;    // parameter last opened in txt_edit
  int16_t editTuningRow = 0;     // tuning row last opened in txt_edit_tuning
  int16_t lastClickedParam = -1; // parameter last read by a click; -1 = none
};

// Key codes of the key events and the characters of the key-press filter.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;
// What the callers of GridEdit pass: open with the cell's text selected.
inline constexpr int kOpenWithCellText = 32;
