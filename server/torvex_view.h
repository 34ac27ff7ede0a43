// The channel table: per channel the sent and received counters, and the time and client of
// the last reply.
#pragma once

#include <QWidget>

#include "server/core/server_core.h"

class CTorvexView : public QWidget {
  Q_OBJECT

 public:
  explicit CTorvexView(const torvex::ServerCore& server, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const torvex::ServerCore& server_;
  int charWidth_;   // average character width of the view's font
  int charHeight_;  // character height
};
