/*
 * Finds help files in the program folder and opens their pages through ShowHtmlHelp. ShowHtmlHelp
 * loads the archive and checks the page, and only then hands both to f.showHelpTopic. Each failure
 * becomes one message box and a false result. Governor help is refused with a message until a
 * model number has been read; the tool's own help is tried each time its menu is clicked.
 */
#include "tool/ui/help_topics.h"

#include <QDir>

#include "tool/helpfile/chm_archive.h"
#include "tool/model/form1_model.h"
#include "tool/model/param_cells.h"
#include "tool/model/program_folders.h"
#include "tool/values/number_format.h"

namespace {

// The text as a number with the pattern's leading zeros, or as it stands when it is no number.
QString Padded(const QString& text, const char* pattern) {
  const std::optional<double> number = NumericValue(text);
  // A number goes through FormatNumber, so "5" with "00" becomes "05"; "abc" comes back unchanged.
  return number ? FormatNumber(*number, QString::fromLatin1(pattern)) : text;
}

// Governor help: only once a governor has been identified.
void ShowGovernorHelp(Form1Model& f, const char* page) {
  // Only the model number is checked; an empty hardware or version text adds nothing to the file
  // name.
  if (f.txtrd_model_num.isEmpty()) {
    f.MsgBox(QString::fromLatin1(kGovernorNotIdentified));
    return;
  }
  ShowHtmlHelp(f, GovernorHelpFile(f), QString::fromLatin1(page));
}

}  // namespace

QString GovernorHelpFile(const Form1Model& f) {
  const QString name = QStringLiteral("TLV-") + Padded(f.txtrd_model_num, "0000") +
                       Padded(f.txtrd_hardware_num, "000") + Padded(f.txtrd_version_num, "00") +
                       QStringLiteral(".chm");
  return ShippedFilePath(f.appDir, name);
}

QString ToolHelpFile(const Form1Model& f) {
  return ShippedFilePath(f.appDir, QStringLiteral("KELMORA_HELP.chm"));
}

QString HelpFileMissingText(const QString& file) {
  return QStringLiteral("The help file %1 was not found.").arg(QDir::toNativeSeparators(file));
}

QString HelpFileDamagedText(const QString& file) {
  return QStringLiteral("The help file %1 is damaged or is not a help file, and cannot be shown.")
      .arg(QDir::toNativeSeparators(file));
}

QString HelpPageMissingText(const QString& file, const QString& page) {
  return QStringLiteral("The help file %1 has no page %2.").arg(QDir::toNativeSeparators(file), page);
}

bool ShowHtmlHelp(Form1Model& f, const QString& file, const QString& page) {
  ChmArchive::LoadError error = ChmArchive::LoadError::None;
  // Load reports why it failed through `error`; any reason other than Missing is shown as a
  // damaged file.
  const std::shared_ptr<const ChmArchive> archive = ChmArchive::Load(file, error);
  if (!archive) {
    f.MsgBox(error == ChmArchive::LoadError::Missing ? HelpFileMissingText(file)
                                                     : HelpFileDamagedText(file));
    return false;
  }
  // The page is checked here, so a wrong page name gives a message box rather than the viewer's
  // notice page.
  if (!archive->contains(page)) {
    f.MsgBox(HelpPageMissingText(file, page));
    return false;
  }
  // With no viewer attached, the page still counts as shown and true is returned.
  if (f.showHelpTopic) f.showHelpTopic(archive, page);
  return true;
}

void mnuHelpDefinitions_Click(Form1Model& f) { ShowGovernorHelp(f, kParametersPage); }

void mnuHelpGovernor_Click(Form1Model& f) { ShowGovernorHelp(f, kGovernorContentsPage); }

void mnuHelpKelmora_Click(Form1Model& f) {
  ShowHtmlHelp(f, ToolHelpFile(f), QString::fromLatin1(kToolHelpPage));
}

bool MSFlexGrid1_HelpKeyUp(Form1Model& f, int keyCode, int shift, int row, int col) {
  // shift must equal kShiftCtrl exactly, so Ctrl held together with another modifier is ignored.
  if (keyCode != kKeyF1 || shift != kShiftCtrl) return false;
  // Only the value cell of an existing parameter qualifies; every parameter opens the same
  // definitions page.
  if (ParamIndexFromCell(f, row, col) == -1) return false;
  ShowGovernorHelp(f, kParametersPage);
  // True even when the help could not be shown, because the key itself was the help key on a value
  // cell.
  return true;
}
