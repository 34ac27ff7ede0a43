// Qt's key events as the tool's key handlers take them: key codes (8 Backspace, 13 Enter,
// 37..40 the arrows, 48..57 the digits, 65..90 the letters, 112.. F1 and up), the shift state
// (1 Shift, 2 Ctrl, 4 Alt, summed) and the character a key types.
#pragma once

#include <QString>
#include <Qt>

// 0 for a key the handlers know no code for.
int KeyCodeOf(int qtKey);
int ShiftStateOf(Qt::KeyboardModifiers modifiers);
// The character code of the first character typed, or 0 when the key types nothing.
int KeyAsciiOf(const QString& typed);
