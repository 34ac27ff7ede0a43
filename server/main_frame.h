// The server's main window: menu, the channel table and the conversation view.
#pragma once

#include <QMainWindow>

#include "server/core/server_core.h"
#include "server/core/torvex_doc.h"

class CTorvexView;
class CConversationView;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  CMainFrame(torvex::ServerCore& server, torvex::CTorvexDoc* document,
             QWidget* parent = nullptr);

  // The document whose file the open and save keys use; null once it has been written at exit.
  void setDocument(torvex::CTorvexDoc* document) { document_ = document; }

  // A channel's counters, last reply or traffic changed.
  void channelChanged(int channel);

  CTorvexView* view() const { return view_; }
  CConversationView* conversationView() const { return conversation_; }

  // Menu commands.
  void runPortSettings();
  void resetCounters();
  void showAbout();
  void openSettings();
  void saveSettings();

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();

  torvex::ServerCore& server_;
  torvex::CTorvexDoc* document_;
  CTorvexView* view_;
  CConversationView* conversation_;
};
