// Takes the picture of Port > Find Governor... for the documentation: the window over torvex
// with the governor simulator on COM3 at 38400 baud, odd parity, ASCII, and the search under
// way a few seconds after it started.
//
//   find-governor-screenshot FILE.png      (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "link_test_env.h"
#include "tool/app/kelmora_app.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: find-governor-screenshot FILE.png\n");
    return 2;
  }
  const QString picture = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  linktest::LinkTestEnv env;
  std::filesystem::create_directories(env.root() + "/dev");
  ::setenv("KELMORA_DEV_DIR", (env.root() + "/dev").c_str(), 1);
  std::string error;
  if (!env.startSim(error, {"--port", "3", "--baud", "38400", "--parity", "odd", "--framing", "ascii"}) ||
      !env.startServer()) {
    std::fprintf(stderr, "find-governor-screenshot: %s\n", error.c_str());
    return 1;
  }
  QDir::setCurrent(QString::fromStdString(env.root()));
  // COM1, the port the tool starts on, leads nowhere.
  std::filesystem::create_symlink(env.root() + "/no-such-device", env.comDir() + "/COM1");
  KelmoraApp app;
  app.model().messageBox = [](const QString&) {};
  app.start();
  app.window().findChild<QAction*>(QStringLiteral("mnuPortFindGovernor"))->trigger();
  auto* dialog = app.window().findChild<QProgressDialog*>(QStringLiteral("dlgFindGovernor"));
  linktest::waitUntil([&] { return dialog->value() >= 250; }, 60000);
  QApplication::processEvents();
  if (!dialog->grab().save(picture)) {
    std::fprintf(stderr, "find-governor-screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s\n", argv[1]);
  return 0;
}
