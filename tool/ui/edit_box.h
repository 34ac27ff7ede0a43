// What the table editor and the tuning editor share: the key-press filter, the arrow steps,
// opening a box over a cell, and taking a number from a box.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "tool/ui/edit_state.h"

class FlexGrid;

// Only the digits and Backspace may be typed into an edit box.
bool PassesCharacterFilter(int keyAscii);

// Left -10, up +1, right +10, down -1; empty for any other key.
std::optional<int> ArrowStep(int keyCode);

// Lays `box` exactly over cell (row, col) of `grid` and shows it, with no Enter held down. A typed character (keyAscii
// above 32 or below 0) starts the text with the caret after it; otherwise the box takes the
// cell's text, all of it selected so that typing replaces it.
void OpenEditBox(EditBoxState& box, const FlexGrid& grid, int row, int col, int keyAscii);

// Notes Enter going down in an open box.
void NoteEnterDown(EditBoxState& box, int keyCode);

// True for the release of an Enter that went down in the open box (and forgets it).
bool TakeEnterRelease(EditBoxState& box, int keyCode);

// The box's whole number; when the box holds none its text is first replaced by `cellText`.
// Empty when neither holds a number.
std::optional<int64_t> BoxNumber(EditBoxState& box, const QString& cellText);
