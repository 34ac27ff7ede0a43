// torvex: the Modbus control server. Options: --hidden starts without showing the window. With no
// display to show it on, it runs offscreen.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/message_window.h"
#include "platform/runtime.h"
#include "server/core/modbus_library.h"
#include "server/main_frame.h"
#include "server/torvex_app.h"

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

bool hasDisplay() {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The server posts to its clients all the time, and a client may vanish at any moment: a
  // vanished one is a failed post, never a signal. Blocked before any thread starts, so that a
  // post from the main thread is one write.
  platform::blockPipeSignalInThisThread();
  if (!hasDisplay()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  const bool hidden = application.arguments().contains("--hidden");

  torvex::BrennixLibrary library;
  CTorvexApp app(library);
  switch (app.initInstance(hidden)) {
    case CTorvexApp::Start::Running: break;
    case CTorvexApp::Start::OtherServerRunning: return 0;
    case CTorvexApp::Start::Failed: {
      const std::string problem = platform::runtimeDirProblem();
      std::fprintf(stderr, "torvex: cannot open the shared message region%s%s\n",
                   problem.empty() ? "" : ": ", problem.c_str());
      return 1;
    }
  }
  QObject::connect(&app, &CTorvexApp::finished, &application, &QApplication::quit);

  // SIGTERM and SIGINT close the main window like the user would (the settings file is kept).
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
      char byte;
      [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
      app.closeRequested();
    });
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGINT, onTerminate);
  }
  return application.exec();
}
