/*
 * Routes grid, edit-box, function-code and bare-form events to the editing routines, which all
 * work on the shared GridEditState s_, and shows that state back in the two floating boxes.
 * eventFilter dispatches by the watched object, and refresh() then places, fills and focuses each
 * box the state marks visible.
 */
#include "tool/app/table_editing.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "tool/app/flex_grid_view.h"
#include "tool/app/key_codes.h"
#include "tool/model/flex_grid.h"
#include "tool/model/form1_model.h"
#include "tool/ui/cell_edit.h"
#include "tool/ui/edit_box.h"
#include "tool/ui/help_topics.h"
#include "tool/ui/tuning_edit.h"

namespace {

// Focus that moves to another program or into a menu is not the box losing it.
bool LeavesTheBox(const QEvent* event) {
  const auto reason = static_cast<const QFocusEvent*>(event)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

bool IsRelease(const QEvent* event) {
  // Auto-repeat sends a release with each repeated press, so only a real release counts.
  return event->type() == QEvent::KeyRelease && !static_cast<const QKeyEvent*>(event)->isAutoRepeat();
}

}  // namespace

TableEditing::TableEditing(Form1Model& model, FlexGridView& table, FlexGridView& tuning,
                           QWidget& bareForm, QLineEdit& functionCode, QObject* parent)
    : QObject(parent),
      f_(model),
      table_(table),
      tuning_(tuning),
      bareForm_(bareForm),
      functionCode_(functionCode) {
  // The boxes are children of the grid's parent, not of the grid, so they float over it and take
  // their geometry in that widget's coordinates.
  txtEdit_ = makeBox("txt_edit", table_);
  txtEditTuning_ = makeBox("txt_edit_tuning", tuning_);
  // textEdited fires only on user edits, not on setText, so refreshBox writing the state's text
  // back does not feed into s_ again.
  connect(txtEdit_, &QLineEdit::textEdited, this, [this](const QString& t) { s_.txt_edit.text = t; });
  connect(txtEditTuning_, &QLineEdit::textEdited, this,
          [this](const QString& t) { s_.txt_edit_tuning.text = t; });

  connect(&table_, &QAbstractItemView::clicked, this, [this](const QModelIndex& at) {
    MSFlexGrid1_Click(f_, s_, at.row(), at.column());
  });
  connect(&table_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) {
    MSFlexGrid1_DblClick(f_, s_, at.row(), at.column());
  });
  connect(table_.selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { MSFlexGrid1_LeaveCell(f_, s_); });
  connect(&tuning_, &QAbstractItemView::clicked, this, [this](const QModelIndex& at) {
    MSFlexGrid3_Click(f_, s_, at.row(), at.column());
  });
  connect(&tuning_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) {
    MSFlexGrid3_DblClick(f_, s_, at.row(), at.column());
  });
  table_.installEventFilter(this);
  bareForm_.installEventFilter(this);
  functionCode_.installEventFilter(this);
}

// Hidden, frameless and in the grid's font, so that when shown over a cell the box reads as the
// cell's own text.
QLineEdit* TableEditing::makeBox(const char* name, FlexGridView& grid) {
  auto* box = new QLineEdit(grid.parentWidget());
  box->setObjectName(QString::fromLatin1(name));
  box->setFont(grid.font());
  box->setFrame(false);
  box->setAlignment(Qt::AlignCenter);
  box->hide();
  box->installEventFilter(this);
  return box;
}

bool TableEditing::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &table_) return tableEvent(event);
  if (watched == txtEdit_) return boxEvent(event, false);
  if (watched == txtEditTuning_) return boxEvent(event, true);
  if (watched == &functionCode_) return functionCodeEvent(event);
  // A mouse release on the form itself runs Form_Click; the event is never consumed.
  if (watched == &bareForm_ && event->type() == QEvent::MouseButtonRelease) Form_Click(s_);
  return false;
}

bool TableEditing::tableEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      // Focus returning to the grid runs the same leave-cell routine as a change of cell.
      MSFlexGrid1_LeaveCell(f_, s_);
      return false;
    case QEvent::KeyPress: {
      const int code = KeyCodeOf(static_cast<QKeyEvent*>(event)->key());
      const QModelIndex at = table_.currentIndex();
      MSFlexGrid1_KeyDown(f_, s_, at.row(), at.column(), code);
      // Only Enter is consumed; every other key still reaches the grid's own navigation after the
      // routine has seen it.
      return code == kKeyEnter;
    }
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QModelIndex at = table_.currentIndex();
      // Auto-repeat releases also reach the help routine, and its result decides whether the grid
      // sees the release.
      return MSFlexGrid1_HelpKeyUp(f_, KeyCodeOf(key->key()), ShiftStateOf(key->modifiers()),
                                   at.row(), at.column());
    }
    default:
      return false;
  }
}

bool TableEditing::boxEvent(QEvent* event, bool tuning) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      const int code = KeyCodeOf(key->key());
      if (tuning) {
        txt_edit_tuning_KeyDown(f_, s_, code);
      } else {
        txt_edit_KeyDown(f_, s_, code);
      }
      // Keys that ArrowStep reports, and Enter, stop here after the routine has run, so the line
      // edit does not act on them as well.
      if (ArrowStep(code) || code == kKeyEnter) return true;
      const int typed = KeyAsciiOf(key->text());
      // A typed character that fails PassesCharacterFilter is swallowed before the box inserts it;
      // keys that type nothing pass through.
      return typed != 0 && !PassesCharacterFilter(typed);
    }
    case QEvent::KeyRelease:
      if (!IsRelease(event)) return false;
      if (tuning) {
        txt_edit_tuning_KeyUp(f_, s_, KeyCodeOf(static_cast<QKeyEvent*>(event)->key()));
      } else {
        txt_edit_KeyUp(f_, s_, KeyCodeOf(static_cast<QKeyEvent*>(event)->key()));
      }
      return false;
    case QEvent::FocusOut:
      if (!LeavesTheBox(event)) return false;
      if (tuning) {
        txt_edit_tuning_LostFocus(f_, s_);
      } else {
        txt_edit_LostFocus(f_, s_);
      }
      return false;
    default:
      return false;
  }
}

bool TableEditing::functionCodeEvent(QEvent* event) {
  // Both a mouse release and a real key release run a routine, and the event still reaches the
  // box.
  if (event->type() == QEvent::MouseButtonRelease) txtFunctionCode_Click(f_);
  if (IsRelease(event)) {
    txtFunctionCode_KeyUp(f_, KeyCodeOf(static_cast<QKeyEvent*>(event)->key()));
  }
  return false;
}

void TableEditing::refresh() {
  refreshBox(*txtEdit_, s_.txt_edit, table_);
  refreshBox(*txtEditTuning_, s_.txt_edit_tuning, tuning_);
}

void TableEditing::refreshBox(QLineEdit& box, const EditBoxState& state, const QWidget& grid) {
  if (!state.visible) {
    box.hide();
    return;
  }
  const QRect place(FlexGrid::twipsToPixels(state.left), FlexGrid::twipsToPixels(state.top),
                    FlexGrid::twipsToPixels(state.width), FlexGrid::twipsToPixels(state.height));
  // A box already shown in the same place counts as open: a refresh then only updates a differing
  // text and does not move, refocus or reselect it.
  const bool opening = box.isHidden() || box.geometry() != place;
  if (box.text() != state.text) box.setText(state.text);
  if (!opening) return;
  box.setGeometry(place);
  box.setEnabled(grid.isEnabled());
  box.show();
  box.raise();
  const int length = static_cast<int>(state.text.size());
  // The selection is clipped to the text: with "123", selStart 1 and selLength 9 select 2
  // characters from 1, and selStart 5 clamps to 3.
  const int start = std::clamp(state.selStart, 0, length);
  if (state.selLength > 0) {
    box.setSelection(start, std::min(state.selLength, length - start));
  } else {
    box.setCursorPosition(start);
  }
  box.setFocus(Qt::OtherFocusReason);
}
