/*
 * Paints the channel table as fixed text columns measured in the font's average character width.
 * The rows are fetched again with torvex::channelTable from the server on every paint.
 */
#include "server/torvex_view.h"

#include <QFontMetrics>
#include <QPainter>

#include "server/core/channel_table.h"

CTorvexView::CTorvexView(const torvex::ServerCore& server, QWidget* parent)
    : QWidget(parent), server_(server) {
  const QFontMetrics metrics(font());
  // Measured only once, so a later font change does not rescale the layout.
  charWidth_ = metrics.averageCharWidth();
  charHeight_ = metrics.height();
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
}

QSize CTorvexView::sizeHint() const {
  const int rows = torvex::protocol::kChannelCount + 2;
  // For 11 channels there are 13 rows of 1.5 line heights plus one more line: with h = 16 that is
  // 13*16*3/2 + 16 = 328 pixels.
  return {52 * charWidth_, rows * charHeight_ * 3 / 2 + charHeight_};
}

// Columns at 0, 10, 20, 30 and 40 average character widths; the header at one line height,
// channel i at (i + 2) * 3/2 line heights.
void CTorvexView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = charWidth_;
  const int h = charHeight_;
  const int ascent = QFontMetrics(font()).ascent();
  auto text = [&](int column, int top, const std::string& value) {
    painter.drawText(column * w, top + ascent, QString::fromStdString(value));
  };
  text(0, h, "Port");
  text(10, h, "Sent");
  text(20, h, "Recv'd");
  text(30, h, "Last Conversation");
  const auto rows = torvex::channelTable(server_);
  for (size_t i = 0; i < rows.size(); ++i) {
    const torvex::ChannelRow& row = rows[i];
    const int top = static_cast<int>(i + 2) * h * 3 / 2;
    text(row.nameColumn, top, row.name);
    text(10, top, row.sent);
    text(20, top, row.received);
    // A row without a last-reply time leaves both the time and the client columns blank.
    if (!row.time.empty()) {
      text(30, top, row.time);
      text(40, top, row.client);
    }
  }
}
