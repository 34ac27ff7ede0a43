/*
 * Translates Qt key events into the numbering the key handlers use: KeyCodeOf maps a Qt key to its
 * code, ShiftStateOf sums the modifier bits and KeyAsciiOf takes the first typed character.
 */
#include "tool/app/key_codes.h"

namespace {

constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kPageUp = 33;
constexpr int kPageDown = 34;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kDelete = 46;
constexpr int kF1 = 112;
constexpr int kFunctionKeys = 12;

constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;

}  // namespace

int KeyCodeOf(int qtKey) {
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
    return qtKey;  // Qt numbers these keys by their character, as the key codes do
  }
  // Qt numbers F1 to F12 consecutively, so the offset carries over: Key_F5 lies 4 past Key_F1 and
  // gives 112 + 4 = 116, while F13 and above fall through to 0.
  if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys) return kF1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return kBackspace;
    case Qt::Key_Tab: return kTab;
    // The main Return key and the keypad Enter both give 13.
    case Qt::Key_Return:
    case Qt::Key_Enter: return kEnter;
    case Qt::Key_Escape: return kEscape;
    case Qt::Key_Space: return kSpace;
    case Qt::Key_PageUp: return kPageUp;
    case Qt::Key_PageDown: return kPageDown;
    case Qt::Key_End: return kEnd;
    case Qt::Key_Home: return kHome;
    case Qt::Key_Left: return kLeft;
    case Qt::Key_Up: return kUp;
    case Qt::Key_Right: return kRight;
    case Qt::Key_Down: return kDown;
    case Qt::Key_Delete: return kDelete;
    default: return 0;
  }
}

int ShiftStateOf(Qt::KeyboardModifiers modifiers) {
  // The bits never overlap, so the sum acts as an OR: Ctrl with Alt gives 2 + 4 = 6.
  return (modifiers.testFlag(Qt::ShiftModifier) ? kShift : 0) +
         (modifiers.testFlag(Qt::ControlModifier) ? kCtrl : 0) +
         (modifiers.testFlag(Qt::AltModifier) ? kAlt : 0);
}

int KeyAsciiOf(const QString& typed) { return typed.isEmpty() ? 0 : typed.at(0).unicode(); }
