// File > Compare with File...: a setup data file shown beside the values the table holds from the
// governor, the parameters that differ highlighted. Neither the table nor the governor changes.
#pragma once

#include <QDialog>
#include <QString>

#include "tool/files/file_commands.h"
#include "tool/files/setup_compare.h"

class Form1Model;
class QTableWidget;

class CompareDialog : public QDialog {
  Q_OBJECT

 public:
  // Background of a row that differs.
  static const QColor kDiffersColor;

  CompareDialog(const SetupComparison& comparison, const QString& path, QWidget* parent = nullptr);

  QTableWidget* table() const { return table_; }

 private:
  QTableWidget* table_ = nullptr;
};

// Asks for the file ("Compare with Parameter File"), checks it as Open does and shows the
// comparison in a dialog of its own (deleted when closed); a refused file gets Open's message
// box, a cancelled dialog nothing.
void mnuFileCompare_Click(Form1Model& f, const FileDialogs& dialogs, QWidget* parent);
