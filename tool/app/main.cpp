// kelmora: the setup tool for TLV speed governors. With --screenshot FILE the window is saved as a
// PNG picture once the start-up Read All has ended, or after --after-ms milliseconds (default
// 30000) if it has not by then, and the program ends.
#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "tool/app/kelmora_app.h"

namespace {

constexpr int kDefaultScreenshotDelayMs = 30000;
constexpr int kRepaintMs = 200;

struct Options {
  QString screenshotFile;
  int afterMs = kDefaultScreenshotDelayMs;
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
  parser.addOptions({screenshot, afterMs});
  parser.process(application);
  options.screenshotFile = parser.value(screenshot);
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
  QApplication application(argc, argv);
  Options options;
  if (!ParseOptions(application, options)) return 2;

  KelmoraApp app;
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
    QObject::connect(&app.model(), &Form1Model::readAllEnded, &app.window(),
                     [&] { QTimer::singleShot(kRepaintMs, &app.window(), takeScreenshot); });
    QTimer::singleShot(options.afterMs, &app.window(), takeScreenshot);
  }
  const int exitCode = application.exec();
  return status != 0 ? status : exitCode;
}
