/*
 * Runs the File menu's Open, Save and Convert commands. Each asks a dialog for a file, returns
 * quietly when it is cancelled, and shows at most one message through the model's MsgBox. Convert
 * reads and checks the source against the current header before asking for the target, so a
 * refused file never brings up the save dialog.
 */
#include "tool/files/file_commands.h"

#include "tool/files/file_messages.h"
#include "tool/files/safe_write.h"
#include "tool/files/setup_convert.h"
#include "tool/files/setup_fields.h"
#include "tool/files/setup_file.h"
#include "tool/model/form1_model.h"
#include "tool/model/rpm_boxes.h"

namespace {

void ShowIfFailed(Form1Model& f, const QString& error) {
  // An empty text means success, and Open and Save then show nothing.
  if (!error.isEmpty()) f.MsgBox(error);
}

// Checks and writes the conversion of `sourcePath`; the message to show (success included).
QString ConvertChosenSource(Form1Model& f, const QString& sourcePath, const FileDialogs& dialogs,
                            bool& cancelled) {
  cancelled = false;
  if (!HasSetupFileName(sourcePath)) return QString::fromLatin1(kNotSetupDataFile);
  const SetupFileRead source = ReadSetupFields(sourcePath);
  if (!source.error.isEmpty()) return source.error;
  const SetupHeader current = CurrentHeader(f);
  const QString refused = CheckConversionSource(source.fields, current);
  // A non-empty text says why the file cannot be converted, and it is shown as it stands.
  if (!refused.isEmpty()) return refused;

  const QString target = dialogs.saveFileName(QString::fromLatin1(kConvertSaveTitle),
                                              ConvertedFileName(sourcePath));
  // A cancelled save is not an error: cancelled tells the caller to show no message.
  if (target.isEmpty()) {
    cancelled = true;
    return {};
  }
  const QString error = WriteFileReplacing(target, ConvertedFileBytes(source.fields, current));
  // An error text from the write replaces the success message.
  return error.isEmpty() ? QString::fromLatin1(kConvertedOk) : error;
}

}  // namespace

void mnuFileSave_Click(Form1Model& f, const FileDialogs& dialogs) {
  const QString path = dialogs.saveFileName(QString::fromLatin1(kSaveTitle), QString());
  if (path.isEmpty()) return;
  ShowIfFailed(f, SaveSetupFile(f, path));
}

void mnuFileOpen_Click(Form1Model& f, const FileDialogs& dialogs) {
  const QString path = dialogs.openFileName(QString::fromLatin1(kOpenTitle));
  if (path.isEmpty()) return;
  ShowIfFailed(f, OpenSetupFile(f, path));
}

void mnuFileConvert_Click(Form1Model& f, const FileDialogs& dialogs) {
  const QString source = dialogs.openFileName(QString::fromLatin1(kConvertOpenTitle));
  if (source.isEmpty()) return;
  bool cancelled = false;
  const QString message = ConvertChosenSource(f, source, dialogs, cancelled);
  // Once a source has been chosen, this runs after every conversion attempt, whether it was
  // refused, cancelled or written.
  rpm_update(f);
  f.markChanged();
  if (!cancelled) f.MsgBox(message);
}
