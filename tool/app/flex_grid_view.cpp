#include "tool/app/flex_grid_view.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

#include "tool/model/flex_grid.h"

namespace {

// Header rows are painted in the button face colour; the model's own colours are for the
// scrolling cells.
class FixedRowDelegate : public QStyledItemDelegate {
 public:
  FixedRowDelegate(const FlexGrid& grid, QObject* parent)
      : QStyledItemDelegate(parent), grid_(grid) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() >= grid_.FixedRows()) return;
    option->backgroundBrush = option->palette.button();
    option->palette.setColor(QPalette::Text, option->palette.buttonText().color());
  }

 private:
  const FlexGrid& grid_;
};

}  // namespace

FlexGridView::FlexGridView(FlexGrid& grid, QWidget* parent) : QTableView(parent), grid_(grid) {
  setModel(&grid_);
  setItemDelegate(new FixedRowDelegate(grid_, this));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setMinimumSectionSize(0);
  verticalHeader()->setMinimumSectionSize(1);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);  // text wider than its cell is cut, as the grid control does
  connect(&grid_, &FlexGrid::geometryChanged, this, &FlexGridView::applyGeometry);
  applyGeometry();
}

void FlexGridView::applyGeometry() {
  for (int col = 0; col < grid_.Cols(); ++col) {
    const int width = FlexGrid::twipsToPixels(grid_.ColWidth(col));
    setColumnHidden(col, width == 0);
    if (width > 0) setColumnWidth(col, width);
  }
  for (int row = 0; row < grid_.Rows(); ++row) {
    setRowHeight(row, FlexGrid::twipsToPixels(grid_.RowHeight(row)));
  }
  // The grid lines take a pixel after each column and row.
  setGeometry(FlexGrid::twipsToPixels(grid_.Left()), FlexGrid::twipsToPixels(grid_.Top()),
              FlexGrid::twipsToPixels(grid_.Width()) + 1,
              FlexGrid::twipsToPixels(grid_.Height()) + 1);
  setVisible(grid_.Visible());
}
