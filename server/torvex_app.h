// The application object: single-instance start-up through the shared region, the server's
// channels, its document and its main window, and the exit path.
#pragma once

#include <QObject>
#include <memory>

#include "platform/qt/window_endpoint.h"
#include "server/core/idle_watch.h"
#include "server/core/modbus_library.h"
#include "server/core/server_core.h"
#include "server/core/torvex_doc.h"
#include "server/protocol/shared_region.h"

class CMainFrame;

class CTorvexApp : public QObject, public torvex::ServerEvents {
  Q_OBJECT

 public:
  enum class Start { Running, OtherServerRunning, Failed };

  explicit CTorvexApp(torvex::ModbusLibrary& library, QObject* parent = nullptr);
  ~CTorvexApp() override;

  // Start-up: region and lock, the main window's handle claimed in ServerWindow (a live server
  // already there ends start-up silently), the document (reads the settings file), the main
  // window, shown unless `hidden`. A hidden server (one a link control started) closes its idle
  // serial ports and ends by itself when no client is left (see IdleWatch).
  Start initInstance(bool hidden);

  CMainFrame* mainFrame() const { return frame_.get(); }
  torvex::ServerCore* server() const { return server_.get(); }
  platform::WindowHandle mainWindowHandle() const;

  // ServerEvents
  void closeRequested() override;
  void showRequested() override;
  void hideRequested() override;
  void channelChanged(int channel) override;

 signals:
  // The main window has closed and the settings file is written: time to leave the event loop.
  void finished();

 private:
  void onMainWindowClosed();
  void watchIdleness();

  torvex::ModbusLibrary& library_;
  std::unique_ptr<torvex::protocol::SharedRegion> region_;
  std::unique_ptr<platform::WindowEndpoint> endpoint_;
  bool claimed_ = false;
  std::unique_ptr<torvex::ServerCore> server_;
  std::unique_ptr<torvex::CTorvexDoc> document_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<torvex::IdleWatch> idleWatch_;
};
