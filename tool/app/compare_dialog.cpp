/*
 * Shows a setup comparison as a read-only table. The constructor lays out a heading with the
 * file's name (the full path in its tooltip), a bold summary line from ComparisonSummary, one
 * table row per compared parameter and a Close button. mnuFileCompare_Click asks for the file,
 * runs CompareSetupFile, and then either reports its error or opens the dialog.
 */
#include "tool/app/compare_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "tool/files/file_messages.h"
#include "tool/model/form1_model.h"

namespace {

enum Column { kNumber, kName, kUnits, kGovernor, kFile, kColumns };

constexpr int kDialogWidth = 560;
constexpr int kDialogHeight = 620;

// Leaving out Qt::ItemIsEditable keeps each cell read-only, independent of the table's edit
// triggers. Vertical centring is always added to the given horizontal alignment.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setTextAlignment(alignment | Qt::AlignVCenter);
  return item;
}

}  // namespace

const QColor CompareDialog::kDiffersColor = QColor(255, 224, 128);

CompareDialog::CompareDialog(const SetupComparison& comparison, const QString& path, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("CompareDialog"));
  setWindowTitle(tr("Compare with File"));
  resize(kDialogWidth, kDialogHeight);
  auto* layout = new QVBoxLayout(this);

  auto* heading = new QLabel(tr("Governor (as read) and file %1").arg(QFileInfo(path).fileName()), this);
  heading->setObjectName(QStringLiteral("lblCompareFile"));
  heading->setToolTip(path);
  layout->addWidget(heading);
  auto* summary = new QLabel(ComparisonSummary(comparison), this);
  summary->setObjectName(QStringLiteral("lblCompareSummary"));
  QFont bold = summary->font();
  bold.setBold(true);
  summary->setFont(bold);
  layout->addWidget(summary);

  // The table gets one row per comparison row, so an empty comparison gives a table with headers
  // only.
  table_ = new QTableWidget(static_cast<int>(comparison.rows.size()), kColumns, this);
  table_->setObjectName(QStringLiteral("tblCompare"));
  table_->setHorizontalHeaderLabels({tr("No"), tr("Name"), tr("Units"), tr("Governor"), tr("File")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (int r = 0; r < table_->rowCount(); ++r) {
    const ParamComparison& row = comparison.rows[static_cast<size_t>(r)];
    table_->setItem(r, kNumber, Cell(QString::number(row.number), Qt::AlignRight));
    table_->setItem(r, kName, Cell(row.name, Qt::AlignLeft));
    table_->setItem(r, kUnits, Cell(row.units, Qt::AlignLeft));
    table_->setItem(r, kGovernor, Cell(row.governor, Qt::AlignRight));
    table_->setItem(r, kFile, Cell(row.file, Qt::AlignRight));
    // A differing row gets the highlight and bold type in all five of its cells, so the whole row
    // stands out, not just the value columns.
    if (!row.differs) continue;
    for (int c = 0; c < kColumns; ++c) {
      QTableWidgetItem* item = table_->item(r, c);
      item->setBackground(kDiffersColor);
      QFont font = item->font();
      font.setBold(true);
      item->setFont(font);
    }
  }
  table_->resizeColumnsToContents();
  // Columns first fit their contents; then only the name column stretches to take up the width
  // left over.
  table_->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
  layout->addWidget(table_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The only button is Close, and it is tied to reject, so the dialog never reports acceptance.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void mnuFileCompare_Click(Form1Model& f, const FileDialogs& dialogs, QWidget* parent) {
  const QString path = dialogs.openFileName(QString::fromLatin1(kCompareTitle));
  // An empty path means the file dialog was cancelled, so nothing is shown.
  if (path.isEmpty()) return;
  const SetupComparison comparison = CompareSetupFile(f, path);
  // A non-empty error means the file was refused; only its message is shown and no dialog opens.
  if (!comparison.error.isEmpty()) {
    f.MsgBox(comparison.error);
    return;
  }
  auto* dialog = new CompareDialog(comparison, path, parent);
  // open() shows the dialog window-modal and returns at once, so the dialog cannot live on the
  // stack and must delete itself when closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}
