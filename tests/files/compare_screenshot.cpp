// Takes the picture of File > Compare with File... for the documentation: the window over the
// real chain against the governor simulator, a setup data file saved, three values changed on
// the governor and read again, then the file compared.
//
//   compare-screenshot FILE.png      (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "sim_window.h"
#include "tool/app/compare_dialog.h"
#include "tool/files/setup_file.h"
#include "tool/model/read_all.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: compare-screenshot FILE.png\n");
    return 2;
  }
  // The window's session runs in a folder of its own.
  const QString picture = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  simwin::SimWindow w;
  std::string error;
  if (!w.start(error)) {
    std::fprintf(stderr, "compare-screenshot: %s\n", error.c_str());
    return 1;
  }
  Form1Model& f = w.model();
  const QString file = QString::fromStdString(w.folder()) + QStringLiteral("/unit7.txt");
  const QString saveError = SaveSetupFile(f, file);
  if (!saveError.isEmpty()) {
    std::fprintf(stderr, "compare-screenshot: %s\n", qPrintable(saveError));
    return 1;
  }
  const std::vector<int> saved = w.simRegisters(40001, f.paramCount);
  for (int p : {1, 3, 13}) {
    w.env().simCommand("set " + std::to_string(40001 + p) + " " + std::to_string(saved[static_cast<size_t>(p)] + 5));
  }
  cmdReadAll_Click(f);
  if (!w.waitForTableToMatchSim()) {
    std::fprintf(stderr, "compare-screenshot: the table did not follow the governor\n");
    return 1;
  }
  const SetupComparison comparison = CompareSetupFile(f, file);
  if (!comparison.error.isEmpty()) {
    std::fprintf(stderr, "compare-screenshot: %s\n", qPrintable(comparison.error));
    return 1;
  }
  CompareDialog dialog(comparison, file);
  dialog.show();
  QApplication::processEvents();
  if (!dialog.grab().save(picture)) {
    std::fprintf(stderr, "compare-screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s\n", argv[1]);
  return 0;
}
