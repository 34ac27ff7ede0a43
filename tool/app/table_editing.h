// Editing on the window: the floating edit boxes txt_edit (parameter table) and
// txt_edit_tuning (tuning view), and the grid, box, function-code and bare-window events that
// the editing routines handle. The boxes are shown where and as the editing state has them.
#pragma once

#include <QObject>

#include "tool/ui/edit_state.h"

class FlexGridView;
class Form1Model;
class QLineEdit;
class QWidget;
struct EditBoxState;

class TableEditing : public QObject {
  Q_OBJECT

 public:
  TableEditing(Form1Model& model, FlexGridView& table, FlexGridView& tuning, QWidget& bareForm,
               QLineEdit& functionCode, QObject* parent = nullptr);

  GridEditState& state() { return s_; }
  // Shows both boxes as the state has them; a box that opens takes the focus.
  void refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* makeBox(const char* name, FlexGridView& grid);
  bool tableEvent(QEvent* event);
  bool boxEvent(QEvent* event, bool tuning);
  bool functionCodeEvent(QEvent* event);
  void refreshBox(QLineEdit& box, const EditBoxState& state, const QWidget& grid);

  Form1Model& f_;
  GridEditState s_;
  FlexGridView& table_;
  FlexGridView& tuning_;
  QWidget& bareForm_;
  QLineEdit& functionCode_;
  QLineEdit* txtEdit_ = nullptr;
  QLineEdit* txtEditTuning_ = nullptr;
};
