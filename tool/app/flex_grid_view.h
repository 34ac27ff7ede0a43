// A flexible grid on the window: a table view over a FlexGrid model that takes its place, size,
// column widths and row heights from the model (twips / 15 = pixels) and paints the fixed
// header row like the grid control does.
#pragma once

#include <QTableView>

class FlexGrid;

class FlexGridView : public QTableView {
  Q_OBJECT

 public:
  FlexGridView(FlexGrid& grid, QWidget* parent);

  // Place, size, column widths, row heights and visibility as the model has them.
  void applyGeometry();

 private:
  FlexGrid& grid_;
};
