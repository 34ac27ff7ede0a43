// Plain state of the window's controls as the tool's logic drives them; the window shows it.
#pragma once

#include <QString>
#include <cstdint>

// A button, menu item, frame or label: what the logic switches on and off.
struct ControlState {
  bool enabled = true;
  bool visible = true;
  bool checked = false;  // menu check mark; unused by buttons and frames
  QString caption;
};

// A check box: Value 0 unchecked, 1 checked.
struct CheckBoxState {
  int16_t value = 0;
  bool enabled = true;
  bool visible = true;
  QString caption;
};

// A text box with its place on the window in twips (pixels = twips / 15).
struct TextBoxState {
  QString text;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool visible = true;
  bool enabled = true;
};

// A progress bar (`barWriteAll`).
struct ProgressBarState {
  float value = 0;
  float max = 100;
  bool visible = false;
};

// The rich text box of the communications help: its text and the emphasised (bold, underlined)
// stretch of it.
struct RichTextState {
  QString text;
  bool visible = false;
  int emphasisStart = 0;
  int emphasisLength = 0;
};

// A frame: visible, and its width in twips (0 = as laid out on the window).
struct FrameState {
  bool visible = true;
  int width = 0;
};

// A filled shape (the monitoring lamp); colour as 0xBBGGRR.
struct ShapeState {
  uint32_t fillColor = 0;
  bool visible = true;
};
