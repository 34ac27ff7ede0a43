// Takes the picture of Port > Find Governor... for the documentation: the window over torvex
// with the governor simulator on COM3 at 38400 baud, odd parity, ASCII, and the search under
// way a few seconds after it started.
//
//   find-governor-screenshot FILE.png      (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tool_chain.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: find-governor-screenshot FILE.png\n");
    return 2;
  }
  const QString picture = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  testsupport::ToolChain chain;
  const std::string root = chain.env().root();
  std::filesystem::create_directories(root + "/dev");
  ::setenv("KELMORA_DEV_DIR", (root + "/dev").c_str(), 1);
  std::string error;
  if (!chain.startGovernor(error, {"--port", "3", "--baud", "38400", "--parity", "odd", "--framing", "ascii"})) {
    std::fprintf(stderr, "find-governor-screenshot: %s\n", error.c_str());
    return 1;
  }
  // COM1, the port the tool starts on, leads nowhere.
  std::filesystem::create_symlink(root + "/no-such-device", chain.env().comDir() + "/COM1");
  chain.startApp();
  KelmoraApp& app = chain.app();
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
