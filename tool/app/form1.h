// The tool's main window: a view over Form1Model. Every widget takes its enabled, visible,
// checked and text state from the model when the model reports a change, and every user action
// goes to the model's handler. Widgets carry the model's names as object names.
#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "tool/app/rich_text.h"
#include "tool/model/form1_model.h"

class FlexGridView;
class Lamp;
class QAbstractButton;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTextEdit;
class QWidget;
class TableEditing;

class Form1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit Form1(Form1Model& model, QWidget* parent = nullptr);
  ~Form1() override;

  // Shows the model's state in every widget.
  void refresh();

  // Asks the server to close its serial ports (for Find Governor, which tries them itself).
  std::function<void()> releasePorts;

 protected:
  // Closing the window unloads the form (the link is disconnected).
  void closeEvent(QCloseEvent* event) override;

 private:
  // A button or menu item whose text is the model's caption, or the design text while the model
  // has none.
  struct ButtonBinding {
    QAbstractButton* widget;
    const ControlState* state;
    QString designText;
  };
  struct ActionBinding {
    QAction* action;
    const ControlState* state;
  };
  struct FrameBinding {
    QGroupBox* frame;
    const FrameState* state;
  };
  struct LabelBinding {
    QLabel* label;
    const ControlState* state;
  };

  void buildMenus();
  void buildParameterFrame(QWidget* client);
  void buildSideFrames(QWidget* client);
  void buildReadWriteFrame(QWidget* client);
  void buildHeader(QWidget* client);
  QGroupBox* addFrame(QWidget* client, const char* name, const QString& title,
                      const FrameState& state, const QRect& twips);
  QAbstractButton* addButton(QWidget* parent, const char* name, const QString& text,
                             const ControlState& state, const QRect& twips,
                             const std::function<void()>& onClick);
  QAction* addAction(QMenu* menu, const char* name, const QString& text, const ControlState& state,
                     const std::function<void()>& onTrigger);
  QLabel* addLabel(QWidget* parent, const char* name, const ControlState& state,
                   const QRect& twips);
  void refreshRpmBoxes();
  void refreshHelpPanel();
  void placeStatusFrame();

  Form1Model& f_;
  std::vector<ButtonBinding> buttons_;
  std::vector<ActionBinding> actions_;
  std::vector<FrameBinding> frames_;
  std::vector<LabelBinding> labels_;
  FlexGridView* msFlexGrid1_ = nullptr;
  FlexGridView* msFlexGrid3_ = nullptr;
  TableEditing* editing_ = nullptr;
  QGroupBox* frmParmSetup_ = nullptr;
  QGroupBox* frmParmView_ = nullptr;
  std::array<QLineEdit*, Form1Model::kRpmBoxes> rpmBoxes_{};
  QAbstractButton* check1_ = nullptr;
  QLineEdit* txtFunctionCode_ = nullptr;
  QProgressBar* barWriteAll_ = nullptr;
  Lamp* shape1_ = nullptr;
  QTextEdit* richTextBox1_ = nullptr;
  DisplayedRichText shownHelp_;
  QLabel* statusBar1_ = nullptr;
};
