/*
 * Puts each transaction's link result on the status bar and drives two countdowns that show and
 * hide the communications help box. OkCountdown counts successful results until the box hides.
 * ErrorCountdown counts link errors until it appears, but while btnViewChartToggle[0] is visible
 * any link error shows the box at once.
 */
#include "tool/model/link_status_view.h"

#include "control/ostrel.h"
#include "tool/link/link_status.h"
#include "tool/model/form1_model.h"

namespace {

constexpr int kStartCountdown = 4;
// The heading of the help text after its leading tab, with the CR that ends it.
constexpr int kHeadingStart = 1;
constexpr int kHeadingLength = 22;

}  // namespace

// With OkCountdown at 4, successes take it to 3, 2 and 1, and the fourth success hides the box.
void ShowCommErrorHelp(Form1Model& f) {
  f.RichTextBox1.text = CommErrorHelpText();
  f.RichTextBox1.emphasisStart = kHeadingStart;
  f.RichTextBox1.emphasisLength = kHeadingLength;
  f.OkCountdown = kStartCountdown;
  f.ErrorCountdown = 0;
  f.RichTextBox1.visible = true;
  f.markChanged();
}

void show_status(Form1Model& f) {
  if (f.Ostrel1 == nullptr) return;
  const int16_t code = LinkResultCode(*f.Ostrel1);

  const LinkStatus status = LinkStatusFor(code, f.Ostrel1->port(), f.Ostrel1->openFailure());
  if (!status.shown) return;
  f.statusBarText = status.text + QLatin1Char(' ') + QString::number(code);

  if (code == 0) {
    if (f.OkCountdown == 1) {
      f.RichTextBox1.visible = false;
      // After the box hides, ErrorCountdown is 4: three link errors take it to 1, and the fourth
      // shows the box again.
      f.ErrorCountdown = kStartCountdown;
      f.OkCountdown = 0;
    } else if (f.OkCountdown > 1) {
      --f.OkCountdown;
    }
  } else if (status.linkError) {
    if (f.btnViewChartToggle[0].visible) {
      if (!f.RichTextBox1.visible) ShowCommErrorHelp(f);
    } else if (f.ErrorCountdown == 1) {
      if (!f.RichTextBox1.visible) ShowCommErrorHelp(f);
    } else if (f.ErrorCountdown > 1) {
      --f.ErrorCountdown;
    }
  }
  f.markChanged();
}
