/*
 * Keeps the text of the first failure since the last successful read or write. It listens to the
 * link's connect and open replies and to the control's errors. note() keeps only the earliest
 * text, and ReadDone or WriteDone clears it.
 */
#include "tool/cli/first_failure.h"

#include "control/ostrel.h"
#include "control/torvex_link.h"
#include "tool/link/link_status.h"

FirstFailure::FirstFailure(TorvexLink& link, Ostrel& ostrel) : link_(link), ostrel_(ostrel) {
  connect(&link_, &TorvexLink::connectFinished, this, [this](bool connected) {
    if (!connected) note(QStringLiteral("torvex could not be started: %1").arg(link_.connectFailure()));
  });
  connect(&link_, &TorvexLink::openReplied, this, [this](int port, bool opened) {
    // A successful open returns early and does not clear an earlier failure; only ReadDone and
    // WriteDone clear it.
    if (opened) return;
    const QString reason = link_.openFailure(port);
    note(reason.isEmpty() ? QStringLiteral("cannot open COM%1").arg(port)
                          : QStringLiteral("cannot open COM%1: %2").arg(port).arg(reason));
  });
  connect(&ostrel_, &Ostrel::CommError, this, [this] {
    // The code the status bar shows for it: the control's own error, else the library's result.
    const int16_t code = ostrel_.errorCode() != 0 ? ostrel_.errorCode() : ostrel_.resultCode();
    const LinkStatus status = LinkStatusFor(code, ostrel_.port(), ostrel_.openFailure());
    // When LinkStatusFor has no text to show, the generic words "link error" are used, always
    // followed by the code.
    note(QStringLiteral("%1 %2").arg(status.shown ? status.text : QStringLiteral("link error")).arg(code));
  });
  const auto succeeded = [this] { text_.clear(); };
  connect(&ostrel_, &Ostrel::ReadDone, this, succeeded);
  connect(&ostrel_, &Ostrel::WriteDone, this, succeeded);
}

void FirstFailure::note(const QString& text) {
  // Later failures are dropped until a success clears text_, so the cause reported is the earliest
  // one.
  if (text_.isEmpty()) text_ = text;
}
