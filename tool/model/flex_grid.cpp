/*
 * Keeps the grid as a row-major vector of cells (index row × cols + col) beside per-column widths
 * and alignments and per-row heights. Setters check coordinates, change the store and then signal:
 * dataChanged for cell text, colours and alignment, geometryChanged for sizes, place and
 * visibility. The QTableView and the window's layout listen to these. Reads outside the grid
 * return defaults rather than failing.
 */
#include "tool/model/flex_grid.h"

#include <algorithm>

FlexGrid::FlexGrid(int rows, int cols, QObject* parent) : QAbstractTableModel(parent) {
  resize(rows, cols);
}

void FlexGrid::resize(int rows, int cols) {
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  // Builds the new store by copying the overlapping top-left block: going from 3×4 to 2×5 keeps
  // rows 0..1 and columns 0..3, each cell moving from index r × 4 + c to r × 5 + c.
  std::vector<Cell> cells(static_cast<size_t>(rows * cols));
  // From the constructor rows_ and cols_ are still 0, so nothing is copied.
  for (int r = 0; r < std::min(rows, rows_); ++r) {
    for (int c = 0; c < std::min(cols, cols_); ++c) {
      cells[static_cast<size_t>(r * cols + c)] = std::move(cell(r, c));
    }
  }
  // The reset brackets only the swap, so attached views never see the sizes and the store
  // disagree.
  beginResetModel();
  cells_ = std::move(cells);
  rows_ = rows;
  cols_ = cols;
  // Growing keeps existing widths, alignments and heights and gives the new entries the defaults;
  // shrinking drops the extra ones.
  colWidths_.resize(static_cast<size_t>(cols), kDefaultColWidth);
  colAlignments_.resize(static_cast<size_t>(cols), kAlignLeftTop);
  rowHeights_.resize(static_cast<size_t>(rows), kDefaultRowHeight);
  endResetModel();
  emit geometryChanged();
}

void FlexGrid::setRows(int rows) { resize(rows, cols_); }
void FlexGrid::setCols(int cols) { resize(rows_, cols); }

bool FlexGrid::inside(int row, int col) const {
  return row >= 0 && row < rows_ && col >= 0 && col < cols_;
}

void FlexGrid::cellChanged(int row, int col) {
  const QModelIndex at = index(row, col);
  emit dataChanged(at, at);
}

QString FlexGrid::TextMatrix(int row, int col) const {
  return inside(row, col) ? cell(row, col).text : QString();
}

bool FlexGrid::setTextMatrix(int row, int col, const QString& text) {
  if (!inside(row, col)) return false;
  // Setting the same text again emits nothing.
  if (cell(row, col).text != text) {
    cell(row, col).text = text;
    cellChanged(row, col);
  }
  return true;
}

void FlexGrid::clearText(int firstRow, int lastRow, int firstCol, int lastCol) {
  firstRow = std::max(firstRow, 0);
  firstCol = std::max(firstCol, 0);
  // Clipped to the grid: clearText(-5, 100, 1, 1) on a 21×11 grid clears rows 0..20 of column 1;
  // on an empty grid lastRow becomes -1 and nothing happens.
  lastRow = std::min(lastRow, rows_ - 1);
  lastCol = std::min(lastCol, cols_ - 1);
  if (firstRow > lastRow || firstCol > lastCol) return;
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int c = firstCol; c <= lastCol; ++c) cell(r, c).text.clear();
  }
  // One signal covers the whole rectangle.
  emit dataChanged(index(firstRow, firstCol), index(lastRow, lastCol));
}

FlexGrid::OleColor FlexGrid::CellBackColor(int row, int col) const {
  return inside(row, col) ? cell(row, col).back : kWhite;
}

void FlexGrid::setCellBackColor(int row, int col, OleColor color) {
  if (!inside(row, col)) return;
  cell(row, col).back = color;
  cellChanged(row, col);
}

FlexGrid::OleColor FlexGrid::CellForeColor(int row, int col) const {
  return inside(row, col) ? cell(row, col).fore : kBlack;
}

void FlexGrid::setCellForeColor(int row, int col, OleColor color) {
  if (!inside(row, col)) return;
  cell(row, col).fore = color;
  cellChanged(row, col);
}

int FlexGrid::CellAlignment(int row, int col) const {
  if (!inside(row, col)) return kAlignLeftTop;
  const int own = cell(row, col).alignment;
  // Any negative own code, including the default -1, falls back to the column's alignment.
  return own >= 0 ? own : ColAlignment(col);
}

void FlexGrid::setCellAlignment(int row, int col, int code) {
  if (!inside(row, col)) return;
  cell(row, col).alignment = code;
  cellChanged(row, col);
}

int FlexGrid::ColAlignment(int col) const {
  return (col >= 0 && col < cols_) ? colAlignments_[static_cast<size_t>(col)] : kAlignLeftTop;
}

void FlexGrid::setColAlignment(int col, int code) {
  if (col < 0 || col >= cols_) return;
  colAlignments_[static_cast<size_t>(col)] = code;
  // The column alignment applies to every cell of the column without its own code, so the whole
  // column is reported; a grid with no rows emits nothing.
  if (rows_ > 0) emit dataChanged(index(0, col), index(rows_ - 1, col));
}

int FlexGrid::ColWidth(int col) const {
  return (col >= 0 && col < cols_) ? colWidths_[static_cast<size_t>(col)] : 0;
}

void FlexGrid::setColWidth(int col, int twips) {
  if (col < 0 || col >= cols_) return;
  // Negative widths are stored as 0; RowHeight below does the same.
  colWidths_[static_cast<size_t>(col)] = std::max(twips, 0);
  emit geometryChanged();
}

int FlexGrid::RowHeight(int row) const {
  return (row >= 0 && row < rows_) ? rowHeights_[static_cast<size_t>(row)] : 0;
}

void FlexGrid::setRowHeight(int row, int twips) {
  if (row < 0 || row >= rows_) return;
  rowHeights_[static_cast<size_t>(row)] = std::max(twips, 0);
  emit geometryChanged();
}

void FlexGrid::setLeft(int twips) {
  left_ = twips;
  emit geometryChanged();
}

void FlexGrid::setTop(int twips) {
  top_ = twips;
  emit geometryChanged();
}

void FlexGrid::setWidth(int twips) {
  width_ = twips;
  emit geometryChanged();
}

void FlexGrid::setHeight(int twips) {
  height_ = twips;
  emit geometryChanged();
}

void FlexGrid::setVisible(bool on) {
  visible_ = on;
  emit geometryChanged();
}

// The low byte is red, then green, then blue: 0x0000FF gives pure red, 0xFF0000 pure blue.
QColor FlexGrid::toQColor(OleColor color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// code / 3 picks the horizontal part and code % 3 the vertical one: 7 gives right and vertically
// centred; codes outside 0..8 give left and vertically centred.
Qt::Alignment FlexGrid::toQtAlignment(int code) {
  static constexpr Qt::AlignmentFlag kHorizontal[] = {Qt::AlignLeft, Qt::AlignHCenter,
                                                      Qt::AlignRight};
  static constexpr Qt::AlignmentFlag kVertical[] = {Qt::AlignTop, Qt::AlignVCenter,
                                                    Qt::AlignBottom};
  if (code < 0 || code > 8) return Qt::AlignLeft | Qt::AlignVCenter;
  return kHorizontal[code / 3] | kVertical[code % 3];
}

// A flat table: only the invisible root has rows.
int FlexGrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int FlexGrid::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : cols_;
}

QVariant FlexGrid::data(const QModelIndex& at, int role) const {
  if (!at.isValid() || !inside(at.row(), at.column())) return {};
  const Cell& c = cell(at.row(), at.column());
  switch (role) {
    case Qt::DisplayRole:
      return c.text;
    case Qt::BackgroundRole:
      return toQColor(c.back);
    case Qt::ForegroundRole:
      return toQColor(c.fore);
    case Qt::TextAlignmentRole:
      // Resolves the cell's own code or its column's before mapping it to Qt flags.
      return static_cast<int>(toQtAlignment(CellAlignment(at.row(), at.column())));
    default:
      return {};
  }
}

Qt::ItemFlags FlexGrid::flags(const QModelIndex& at) const {
  // Cells are selected, never typed into: editing goes through the window's floating text box.
  return at.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}
