// The tool without its window: the link to torvex with its two controls and the window's model,
// wired as the window wires them, for programs that script the governor. Every wait runs the
// event loop (the model's tick, the link's replies) until its end or a time limit.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "control/server_ostrel.h"
#include "control/server_serial.h"
#include "control/torvex_link.h"
#include "tool/cli/first_failure.h"
#include "tool/model/form1_model.h"

// How a Read All (or the identification at start-up) ended for the session.
enum class ReadOutcome {
  Read,        // identified, configuration loaded, every block answered
  Incomplete,  // identified, but some block reads went unanswered
  Failed,      // not identified, refused, or no configuration for it (messages say why)
  TimedOut,    // no end within the time limit (no governor answering)
};

// A parameter whose Value cell, read back after Write All, is not what was written.
struct VerifyMismatch {
  int param = 0;  // index 0..39
  QString name;
  QString written;
  QString readBack;
};

class HeadlessSession {
 public:
  HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;
  ~HeadlessSession();

  Form1Model& model() { return model_; }
  const Form1Model& model() const { return model_; }

  // Every message the window would show in a box goes here as it is shown (and into messages()).
  std::function<void(const QString&)> onMessage;
  const QStringList& messages() const { return messages_; }

  // Starts the tool on `port` (1..9), or on the port in "CommPort.txt" when 0; the file is never
  // written. The identification (and the Read All it leads to) starts by itself.
  void start(int16_t port);
  // Why "CommPort.txt" was there but could not be used (COM1 was taken); empty otherwise.
  const QString& commPortProblem() const { return commPortProblem_; }
  // The first failure since the last transaction that succeeded (see FirstFailure).
  const QString& firstFailure() const { return failure_.text(); }

  // Waits for the start-up identification and Read All to end.
  ReadOutcome waitForStartupRead(int timeoutMs);
  // Presses Read All and waits for its end.
  ReadOutcome readAll(int timeoutMs);
  // Presses Write All and waits for its end. WriteAllEnd::None when it did not end in time.
  WriteAllEnd writeAll(int timeoutMs);
  // The present parameters, in order, whose Value cell now differs from `written` (one text per
  // parameter 0..paramCount-1, as valueTexts() gave them).
  std::vector<VerifyMismatch> compareValues(const QStringList& written) const;
  // The Value texts of parameters 0..paramCount-1 as the table shows them.
  QStringList valueTexts() const;

  // Switches monitoring on (status view shown, polls queued); `onValues` runs after every status
  // read has filled the status view.
  void startMonitoring(std::function<void()> onValues);

  // Runs the event loop until `done` holds or `timeoutMs` passes (negative: no limit). The last
  // value of `done`.
  bool runUntil(const std::function<bool()>& done, int timeoutMs);

 private:
  ReadOutcome waitForReadEnd(int timeoutMs);

  TorvexLink link_;
  ServerOstrel ostrel_{link_};
  ServerSerial serial_{link_};
  FirstFailure failure_{link_, ostrel_};
  Form1Model model_;
  QStringList messages_;
  QString commPortProblem_;
  bool started_ = false;
};
