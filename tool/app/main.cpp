// kelmora: the setup tool for TLV speed governors. A command word first (identify, read, write,
// monitor) or --help runs the command line without a window (tool/cli); otherwise the window
// starts. With --screenshot FILE the window is saved as a PNG picture once the start-up Read All
// has ended, or after --after-ms milliseconds (default 30000) if it has not by then, and the
// program ends. With --show-status the status view is
// shown and monitoring started once the governor has been read (the screenshot then waits for a
// few polls).
#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "tool/app/kelmora_app.h"
#include "tool/cli/command_line.h"
#include "tool/cli/cli_options.h"
#include "tool/model/monitoring.h"

namespace {

constexpr int kDefaultScreenshotDelayMs = 30000;
constexpr int kRepaintMs = 200;
constexpr int kLiveStatusMs = 1500;

struct Options {
  QString screenshotFile;
  int afterMs = kDefaultScreenshotDelayMs;
  bool showStatus = false;
};

bool ParseOptions(const QApplication& application, Options& options) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Setup tool for TLV speed governors"));
  parser.addHelpOption();
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QStringLiteral("Save the window as a PNG picture and end."),
                                      QStringLiteral("file"));
  const QCommandLineOption afterMs(QStringLiteral("after-ms"),
                                   QStringLiteral("Wait before the screenshot (milliseconds)."),
                                   QStringLiteral("ms"));
  const QCommandLineOption showStatus(
      QStringLiteral("show-status"),
      QStringLiteral("Show the status view and start monitoring once the governor has been read."));
  parser.addOptions({screenshot, afterMs, showStatus});
  parser.process(application);
  options.screenshotFile = parser.value(screenshot);
  options.showStatus = parser.isSet(showStatus);
  if (parser.isSet(afterMs)) {
    bool ok = false;
    options.afterMs = parser.value(afterMs).toInt(&ok);
    if (!ok || options.afterMs < 0) {
      std::fprintf(stderr, "kelmora: --after-ms takes a number of milliseconds\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (IsCommandLine(args)) {
    // No window: no display is needed.
    QCoreApplication application(argc, argv);
    return RunCommandLine(args);
  }
  QApplication application(argc, argv);
  Options options;
  if (!ParseOptions(application, options)) return 2;

  KelmoraApp app;
  if (options.showStatus) {
    QObject::connect(
        &app.model(), &Form1Model::readAllEnded, &app.model(),
        [&app] {
          if (app.model().exchange.readAll.phase == ReadAllPhase::Finished) ShowLiveStatus(app.model());
        },
        Qt::SingleShotConnection);
  }
  app.start();
  int status = 0;
  if (!options.screenshotFile.isEmpty()) {
    const auto takeScreenshot = [&] {
      if (!app.window().isVisible()) return;  // taken already
      if (!app.window().grab().save(options.screenshotFile, "PNG")) {
        std::fprintf(stderr, "kelmora: cannot write %s\n", qPrintable(options.screenshotFile));
        status = 1;
      }
      app.window().close();
    };
    // The window shows the last answers once the event loop has painted them.
    const int settleMs = options.showStatus ? kLiveStatusMs : kRepaintMs;
    QObject::connect(&app.model(), &Form1Model::readAllEnded, &app.window(),
                     [&, settleMs] { QTimer::singleShot(settleMs, &app.window(), takeScreenshot); });
    QTimer::singleShot(options.afterMs, &app.window(), takeScreenshot);
  }
  const int exitCode = application.exec();
  return status != 0 ? status : exitCode;
}
