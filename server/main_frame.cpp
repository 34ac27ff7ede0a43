/*
 * Builds the main window around a vertical splitter, with the channel table above the conversation
 * view, and turns menu items and keys into calls on the ServerCore and the document. Channel
 * changes are passed on to both views. The setup dialog edits copies of the serial channels'
 * configurations, and only applyPortSettings, called on OK, changes the channels.
 */
#include "server/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include "server/conversation_view.h"
#include "server/port_settings_dlg.h"
#include "server/torvex_view.h"

CMainFrame::CMainFrame(torvex::ServerCore& server, torvex::CTorvexDoc* document, QWidget* parent)
    : QMainWindow(parent), server_(server), document_(document) {
  auto* splitter = new QSplitter(Qt::Vertical, this);
  view_ = new CTorvexView(server_, splitter);
  conversation_ = new CConversationView(server_, splitter);
  splitter->addWidget(view_);
  splitter->addWidget(conversation_);
  // Extra height goes to the conversation view, and the table keeps its own height.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  setCentralWidget(splitter);
  buildMenus();
  // The table's width, and twice its height, so the conversation view starts about as tall as the
  // table.
  resize(view_->sizeHint().width(), view_->sizeHint().height() * 2);
}

void CMainFrame::buildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  connect(file->addAction("&Setup"), &QAction::triggered, this, &CMainFrame::runPortSettings);
  file->addSeparator();
  connect(file->addAction("E&xit"), &QAction::triggered, this, &QWidget::close);

  QMenu* edit = menuBar()->addMenu("&Edit");
  // Shown but disabled; it is connected to nothing.
  edit->addAction("Service &Port")->setEnabled(false);
  connect(edit->addAction("Reset &Ctrs"), &QAction::triggered, this, &CMainFrame::resetCounters);

  QMenu* help = menuBar()->addMenu("&Help");
  connect(help->addAction("&About Torvex..."), &QAction::triggered, this, &CMainFrame::showAbout);

  // The document keys stay active without menu items.
  connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this,
          &CMainFrame::openSettings);
  // Both shortcuts belong to the window, so they work whenever it has focus.
  connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
          &CMainFrame::saveSettings);
}

// The whole table is repainted, while the conversation view gets the channel number and decides
// what to redraw.
void CMainFrame::channelChanged(int channel) {
  view_->update();
  conversation_->channelChanged(channel);
}

// The dialog works on these copies, so Cancel leaves every channel untouched. Entry k is channel k
// + 1, the same mapping the document uses.
void CMainFrame::runPortSettings() {
  std::array<torvex::ChannelConfig, torvex::kSerialPorts> ports{};
  for (size_t k = 0; k < ports.size(); ++k) {
    ports[k] = server_.channel(static_cast<int>(k + 1)).config();
  }
  CPortSettingsDlg dialog(ports, this);
  if (dialog.exec() != QDialog::Accepted) return;
  torvex::applyPortSettings(dialog.ports(), server_);
}

void CMainFrame::resetCounters() {
  // Only the serial channels are reset, from the first to the last serial channel inclusive.
  for (int channel = torvex::protocol::kFirstSerialChannel;
       channel <= torvex::protocol::kLastSerialChannel; ++channel) {
    server_.channel(channel).resetCounters();
  }
}

void CMainFrame::showAbout() {
  QDialog about(this);
  about.setWindowTitle("About Torvex");
  auto* icon = new QLabel(&about);
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  auto* text = new QLabel("Torvex Version 2.3", &about);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
  connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addWidget(text, 1);
  auto* layout = new QVBoxLayout(&about);
  layout->addLayout(row);
  layout->addWidget(buttons);
  about.exec();
}

void CMainFrame::openSettings() {
  // Null once the document has been written at exit, so the keys then do nothing.
  if (document_ == nullptr) return;
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), "All Files (*.*)");
  // An empty path means the user cancelled. A file that is not a settings file makes load return
  // false, which is ignored, and the channels keep their values.
  if (!path.isEmpty()) document_->load(path.toStdString());
}

void CMainFrame::saveSettings() {
  if (document_ == nullptr) return;
  const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), "All Files (*.*)");
  if (!path.isEmpty()) document_->store(path.toStdString());
}

// The close is always accepted; quitting is left to whoever handles closed(), since the
// application does not quit when its last window closes.
void CMainFrame::closeEvent(QCloseEvent* event) {
  event->accept();
  emit closed();
}
