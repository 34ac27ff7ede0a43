// A setup data file chosen in the File menu, opened into the table of an identified governor and
// converted to its software version; a converted file is opened in turn. A file refused leaves
// the table exactly as it was.
// Input: the file's bytes.
#include <QFile>
#include <QString>
#include <memory>

#include "fuzz_input.h"
#include "temp_folder.h"
#include "test_governor.h"
#include "tool/files/file_commands.h"
#include "tool/model/form1_model.h"

namespace {

// The governor of tests/files: model 7630, hardware 0, software 33, 23 parameters.
std::unique_ptr<Form1Model> identifiedGovernor() {
  auto f = std::make_unique<Form1Model>();
  testgov::IdentifyTestGovernor(*f);
  return f;
}

// Opens `path` through the File menu. True when the table took it (no message shown).
bool openThroughMenu(Form1Model& f, const QString& path) {
  const QStringList before = testgov::ValueCells(f);
  bool refused = false;
  f.messageBox = [&refused](const QString&) { refused = true; };
  mnuFileOpen_Click(f, {[&path](const QString&) { return path; }, {}});
  if (refused) FUZZ_CHECK(testgov::ValueCells(f) == before);
  return !refused;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<Form1Model> f = identifiedGovernor();
  static const QStringList identified = testgov::ValueCells(*f);
  const QString source = QString::fromStdString(fuzz::writeTempFile("source.txt", data, size));
  const QString target = QString::fromStdString(fuzz::tempFolder() + "/converted.txt");
  QFile::remove(target);

  bool changed = openThroughMenu(*f, source);

  QString convertMessage;
  f->messageBox = [&convertMessage](const QString& text) { convertMessage = text; };
  const FileDialogs dialogs{[&source](const QString&) { return source; },
                            [&target](const QString&, const QString&) { return target; }};
  mnuFileConvert_Click(*f, dialogs);
  if (QFile::exists(target)) changed = openThroughMenu(*f, target) || changed;

  if (changed || testgov::ValueCells(*f) != identified) f = identifiedGovernor();
  return 0;
}
