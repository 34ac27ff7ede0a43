// The flexible grid of the main window as a table model: rows and columns of text cells with
// back and fore colours and alignments, column widths and row heights in twips, the grid's place
// on the window, and TextMatrix(row, col) access as the grid control offers it. The window shows
// it through a QTableView; the tool's logic and the tests use it without a screen.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <cstdint>
#include <vector>

class FlexGrid : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Colours as the grid control stores them: 0xBBGGRR.
  using OleColor = uint32_t;
  static constexpr OleColor kWhite = 0xFFFFFF;
  static constexpr OleColor kBlack = 0x000000;
  static constexpr int kDefaultColWidth = 960;   // twips
  static constexpr int kDefaultRowHeight = 240;  // twips
  static constexpr int kTwipsPerPixel = 15;
  // Alignment codes of the grid control: 0 left-top, 1 left-centre, 2 left-bottom, 3 centre-top,
  // 4 centre-centre, 5 centre-bottom, 6 right-top, 7 right-centre, 8 right-bottom.
  static constexpr int kAlignLeftTop = 0;
  static constexpr int kAlignCenterTop = 3;

  explicit FlexGrid(int rows = 2, int cols = 2, QObject* parent = nullptr);

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Resize keeping the cells that still fit; new cells are empty with default colours.
  void setRows(int rows);
  void setCols(int cols);

  // Cell text; reading outside the grid gives "", writing outside it is refused (false).
  QString TextMatrix(int row, int col) const;
  bool setTextMatrix(int row, int col, const QString& text);
  // Empties the text of every cell in the inclusive rectangle (clipped to the grid).
  void clearText(int firstRow, int lastRow, int firstCol, int lastCol);

  OleColor CellBackColor(int row, int col) const;
  void setCellBackColor(int row, int col, OleColor color);
  OleColor CellForeColor(int row, int col) const;
  void setCellForeColor(int row, int col, OleColor color);
  // A cell's own alignment wins over its column's; -1 means "use the column's".
  int CellAlignment(int row, int col) const;
  void setCellAlignment(int row, int col, int code);
  int ColAlignment(int col) const;
  void setColAlignment(int col, int code);

  int ColWidth(int col) const;
  void setColWidth(int col, int twips);
  int RowHeight(int row) const;
  void setRowHeight(int row, int twips);

  // Place and size on the window, in twips.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void setLeft(int twips);
  void setTop(int twips);
  void setWidth(int twips);
  void setHeight(int twips);
  bool Visible() const { return visible_; }
  void setVisible(bool on);
  // Rows at the top painted as headers.
  int FixedRows() const { return 1; }

  static int twipsToPixels(int twips) { return twips / kTwipsPerPixel; }
  static QColor toQColor(OleColor color);
  static Qt::Alignment toQtAlignment(int code);

  // QAbstractTableModel: display text, background, foreground and alignment of each cell.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // Column widths, row heights, place, size or visibility changed.
  void geometryChanged();

 private:
  struct Cell {
    QString text;
    OleColor back = kWhite;
    OleColor fore = kBlack;
    int alignment = -1;
  };

  bool inside(int row, int col) const;
  Cell& cell(int row, int col) { return cells_[static_cast<size_t>(row * cols_ + col)]; }
  const Cell& cell(int row, int col) const { return cells_[static_cast<size_t>(row * cols_ + col)]; }
  void resize(int rows, int cols);
  void cellChanged(int row, int col);

  int rows_ = 0;
  int cols_ = 0;
  std::vector<Cell> cells_;
  std::vector<int> colWidths_;
  std::vector<int> colAlignments_;
  std::vector<int> rowHeights_;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = true;
};
