// The first failure of a headless session that explains why a command did not get its answer:
// the server could not be reached (and why), the port could not be opened (and why), or the first
// transaction that failed (no answer, bad checksums, an exception), in the status bar's words.
// A transaction that succeeds clears it: what failed before was overcome.
#pragma once

#include <QObject>
#include <QString>

class Ostrel;
class TorvexLink;

class FirstFailure : public QObject {
 public:
  FirstFailure(TorvexLink& link, Ostrel& ostrel);

  // Empty while nothing has failed since the last success.
  const QString& text() const { return text_; }

 private:
  void note(const QString& text);

  TorvexLink& link_;
  Ostrel& ostrel_;
  QString text_;
};
