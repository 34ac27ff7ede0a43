// Recent traffic of the channels in hex, as the library's conversation ring recorded it: what
// was sent ('>') and what came back ('<') in each transaction.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "server/core/server_core.h"

class QComboBox;
class QPlainTextEdit;

class CConversationView : public QWidget {
  Q_OBJECT

 public:
  explicit CConversationView(const torvex::ServerCore& server, QWidget* parent = nullptr);

  // Redraws, once the current events are handled, when `channel` is the one shown (or all are)
  // and the view can be seen; a hidden view redraws when it is shown.
  void channelChanged(int channel);
  // Shows one channel (0..10), or all channels with -1.
  void showChannel(int channel);
  // The lines shown, for tests.
  std::vector<std::string> lines() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  int shownChannel() const;

  const torvex::ServerCore& server_;
  QComboBox* channels_;
  QPlainTextEdit* text_;
  bool stale_ = false;            // traffic arrived since the last redraw
  bool refreshQueued_ = false;
};
