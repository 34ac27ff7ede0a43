/*
 * A Qt widget that shows the server channels' conversation logs as text, for one channel picked in
 * a combo box or for all of them. channelChanged marks the view stale and, while it is visible,
 * queues one zero-delay refresh, so several changes within one event pass redraw once. A hidden
 * view waits for showEvent instead. refresh rebuilds the whole text from lines(), which reads the
 * server's logs, and leaves the editor alone when nothing differs.
 */
#include "server/conversation_view.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "server/core/channel_table.h"
#include "server/core/conversation_log.h"

namespace {
// Item data of the "All channels" entry; real channels use 0 to kChannelCount - 1.
constexpr int kAllChannels = -1;
}

CConversationView::CConversationView(const torvex::ServerCore& server, QWidget* parent)
    : QWidget(parent), server_(server) {
  channels_ = new QComboBox(this);
  channels_->addItem("All channels", kAllChannels);
  for (int channel = 0; channel < torvex::protocol::kChannelCount; ++channel) {
    channels_->addItem(QString::fromStdString(torvex::channelName(channel)), channel);
  }
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Conversation:", this));
  top->addWidget(channels_);
  top->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top);
  layout->addWidget(text_, 1);
  // A change of selection redraws at once, whether the view is stale or not.
  connect(channels_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
}

int CConversationView::shownChannel() const { return channels_->currentData().toInt(); }

void CConversationView::showChannel(int channel) {
  const int index = channels_->findData(channel);
  if (index >= 0) channels_->setCurrentIndex(index);
}

void CConversationView::channelChanged(int channel) {
  // A change to a channel that is not on display neither marks the view stale nor redraws it.
  if (shownChannel() != kAllChannels && shownChannel() != channel) return;
  stale_ = true;
  // refreshQueued_ keeps a burst of changes down to one queued refresh.
  if (!isVisible() || refreshQueued_) return;
  refreshQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    refreshQueued_ = false;
    // stale_ is checked again because a selection change or showEvent in between may already have
    // redrawn the view.
    if (stale_) refresh();
  });
}

void CConversationView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (stale_) refresh();
}

std::vector<std::string> CConversationView::lines() const {
  std::vector<std::string> lines;
  const int shown = shownChannel();
  for (int channel = 0; channel < torvex::protocol::kChannelCount; ++channel) {
    if (shown != kAllChannels && shown != channel) continue;
    const std::string name = torvex::channelName(channel);
    for (const auto& conversation : server_.channel(channel).conversations().conversations()) {
      for (const std::string& line : torvex::formatConversation(conversation)) {
        lines.push_back(name + " " + line);
      }
    }
  }
  return lines;
}

void CConversationView::refresh() {
  stale_ = false;
  QString text;
  for (const std::string& line : lines()) {
    text += QString::fromStdString(line);
    text += '\n';
  }
  // Skipping identical text keeps the user's scroll position when nothing new came.
  if (text == text_->toPlainText()) return;
  text_->setPlainText(text);
  // New text scrolls to the end.
  text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}
