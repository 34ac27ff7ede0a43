/*
 * Builds the main window from fixed twip positions and keeps it in step with the model. Each
 * control made through addFrame, addButton, addAction or addLabel is remembered with a pointer to
 * its state in the model. refresh runs on every change signal and copies enabled, visible,
 * caption, checked and width state back onto the widgets. User actions go straight to the model's
 * handlers, the chart and save-data frames are handed to a ChartRecorderPanel, and table editing
 * goes to a TableEditing object.
 */
#include "tool/app/form1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <cmath>

#include "tool/app/chart_recorder_panel.h"
#include "tool/app/compare_dialog.h"
#include "tool/app/find_governor.h"
#include "tool/app/flex_grid_view.h"
#include "tool/app/table_editing.h"
#include "tool/files/file_commands.h"
#include "tool/files/print_setup.h"
#include "tool/files/qt_dialogs.h"
#include "tool/model/chart_recorder.h"
#include "tool/model/flex_grid.h"
#include "tool/model/monitoring.h"
#include "tool/model/parameter_view.h"
#include "tool/model/read_all.h"
#include "tool/model/rpm_boxes.h"
#include "tool/model/startup.h"
#include "tool/model/write_all.h"
#include "tool/ui/about_window.h"
#include "tool/ui/help_topics.h"
#include "tool/ui/help_window.h"

// The monitoring lamp: a filled circle.
class Lamp : public QWidget {
 public:
  using QWidget::QWidget;
  // Repaints only when the colour actually changes, so refresh can call this on every model
  // change.
  void setFill(const QColor& color) {
    if (color == fill_) return;
    fill_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(fill_);
    // Shrinking by half a pixel on each side keeps the one-pixel black outline inside the widget's
    // rectangle.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }

 private:
  QColor fill_ = Qt::black;
};

namespace {

// The window's design, in twips like the model's positions.
constexpr int kFormWidth = 12000;
constexpr int kFormHeight = 8400;
constexpr int kFrameGap = 120;
constexpr int kMainTop = 600;
constexpr int kMainHeight = 6000;
constexpr int kSideFrameWidth = 3250;
constexpr int kRightPartLeft = 3500;
constexpr int kRightPartWidth = 8340;
// This is 6720 twips: 600 + 6000 + 120, one gap below the main frames.
constexpr int kLowerTop = kMainTop + kMainHeight + kFrameGap;
constexpr int kReadWriteWidth = 7200;
constexpr int kLowerHeight = 1560;
constexpr int kSaveDataHeight = 1140;
constexpr int kButtonHeight = 420;
// The form's font: 8 points, for which the design's widths are made.
constexpr int kFontPoints = 8;

// Each of the four values is converted on its own, so the far edge is a converted left plus a
// converted width, not a converted right edge.
QRect Px(int left, int top, int width, int height) {
  return {FlexGrid::twipsToPixels(left), FlexGrid::twipsToPixels(top),
          FlexGrid::twipsToPixels(width), FlexGrid::twipsToPixels(height)};
}

void SetGeometryTwips(QWidget* widget, const QRect& twips) {
  widget->setGeometry(Px(twips.x(), twips.y(), twips.width(), twips.height()));
}

}  // namespace

Form1::Form1(Form1Model& model, QWidget* parent) : QMainWindow(parent), f_(model) {
  setObjectName(QStringLiteral("Form1"));
  QFont formFont = font();
  formFont.setPointSize(kFontPoints);
  setFont(formFont);
  auto* client = new QWidget(this);
  // The client area has a fixed size, so every control is placed by absolute position and nothing
  // reflows when the window changes.
  client->setFixedSize(Px(0, 0, kFormWidth, kFormHeight).size());
  setCentralWidget(client);
  buildMenus();
  buildHeader(client);
  buildParameterFrame(client);
  buildSideFrames(client);
  buildReadWriteFrame(client);
  // TableEditing needs both grids and the function-code box, so it is built only after the frames
  // that create them.
  editing_ = new TableEditing(f_, *msFlexGrid1_, *msFlexGrid3_, *client, *txtFunctionCode_, this);

  statusBar1_ = new QLabel(this);
  statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
  statusBar()->addWidget(statusBar1_, 1);
  statusBar()->setSizeGripEnabled(false);

  // The callback captures this window, so the destructor clears it to keep the model from holding
  // a dangling window.
  f_.showHelpTopic = [this](std::shared_ptr<const ChmArchive> file, const QString& page) {
    ShowHelpWindow(this, std::move(file), page);
  };
  // refresh runs on every model change, and once now, after every binding and editing_ exist,
  // since it uses all of them.
  connect(&f_, &Form1Model::changed, this, &Form1::refresh);
  refresh();
}

// The editing filters go first: the widgets they watch send events while they are destroyed.
Form1::~Form1() {
  delete editing_;
  f_.showHelpTopic = nullptr;
}

void Form1::closeEvent(QCloseEvent* event) {
  // Form_Unload runs on every close, and the close is always accepted; nothing here can veto it.
  Form_Unload(f_);
  event->accept();
}

QGroupBox* Form1::addFrame(QWidget* client, const char* name, const QString& title,
                           const FrameState& state, const QRect& twips) {
  auto* frame = new QGroupBox(title, client);
  frame->setObjectName(QString::fromLatin1(name));
  SetGeometryTwips(frame, twips);
  // The frame keeps a pointer to its state in the model, so that state must outlive the window;
  // refresh reads it for visibility and width.
  frames_.push_back({frame, &state});
  return frame;
}

QAbstractButton* Form1::addButton(QWidget* parent, const char* name, const QString& text,
                                  const ControlState& state, const QRect& twips,
                                  const std::function<void()>& onClick) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  SetGeometryTwips(button, twips);
  // A null handler leaves the button with no click action, but it is still bound for refresh.
  if (onClick) connect(button, &QPushButton::clicked, this, onClick);
  // The design text is kept so refresh can fall back to it whenever the model's caption is empty.
  buttons_.push_back({button, &state, text});
  return button;
}

QAction* Form1::addAction(QMenu* menu, const char* name, const QString& text,
                          const ControlState& state, const std::function<void()>& onTrigger) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QString::fromLatin1(name));
  if (onTrigger) connect(action, &QAction::triggered, this, onTrigger);
  actions_.push_back({action, &state});
  return action;
}

QLabel* Form1::addLabel(QWidget* parent, const char* name, const ControlState& state,
                        const QRect& twips) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  SetGeometryTwips(label, twips);
  labels_.push_back({label, &state});
  return label;
}

void Form1::buildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  addAction(file, "mnuFileOpen", tr("&Open..."), f_.mnuFileOpen,
            [this] { mnuFileOpen_Click(f_, QtFileDialogs(this)); });
  addAction(file, "mnuFileSave", tr("&Save..."), f_.mnuFileSave,
            [this] { mnuFileSave_Click(f_, QtFileDialogs(this)); });
  // Comparing is possible whenever opening is: a governor identified and its configuration loaded.
  addAction(file, "mnuFileCompare", tr("Co&mpare with File..."), f_.mnuFileOpen,
            [this] { mnuFileCompare_Click(f_, QtFileDialogs(this), this); });
  addAction(file, "mnuFileConvert", tr("&Convert..."), f_.mnuFileConvert,
            [this] { mnuFileConvert_Click(f_, QtFileDialogs(this)); });
  addAction(file, "mnuFilePrint", tr("&Print..."), f_.mnuFilePrint,
            [this] { mnuFilePrint_Click(f_, QtPrintDialogs(this)); });
  file->addSeparator();
  addAction(file, "mnuFileExit", tr("E&xit"), f_.mnuFileExit, [this] { mnuFileExit_Click(f_); });

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->setObjectName(QStringLiteral("mnuView"));
  // The View menu itself is bound to its own state, so refresh can hide or disable the whole menu.
  actions_.push_back({view->menuAction(), &f_.mnuView});
  addAction(view, "mnuViewParameters", tr("&Parameters"), f_.mnuViewParameters,
            [this] { ShowParameterView(f_); })->setCheckable(true);
  addAction(view, "mnuViewRecorder", tr("&Recorder"), f_.mnuViewRecorder,
            [this] { ShowChartRecorder(f_); })->setCheckable(true);

  QMenu* port = menuBar()->addMenu(tr("&Port"));
  port->setObjectName(QStringLiteral("mnuPort"));
  actions_.push_back({port->menuAction(), &f_.mnuPort});
  // Handler i serves COM(i+1), and the array and the model's mnuPortCom entries are indexed alike.
  // For example, i = 2 gives mnuPortCom3, caption COM&3, state mnuPortCom[2] and
  // mnuPortCom3_Click.
  const std::array<void (*)(Form1Model&), 4> portHandlers = {
      mnuPortCom1_Click, mnuPortCom2_Click, mnuPortCom3_Click, mnuPortCom4_Click};
  for (int i = 0; i < 4; ++i) {
    const QString name = QStringLiteral("mnuPortCom%1").arg(i + 1);
    QAction* item = addAction(port, name.toLatin1().constData(), QStringLiteral("COM&%1").arg(i + 1),
                              f_.mnuPortCom[static_cast<size_t>(i)],
                              [this, handler = portHandlers[static_cast<size_t>(i)]] { handler(f_); });
    // The item is checkable so refresh can tick it from the checked flag of its state.
    item->setCheckable(true);
  }
  port->addSeparator();
  // Find Governor shares the Port menu's state, so it is enabled and shown exactly when the Port
  // menu is.
  addAction(port, "mnuPortFindGovernor", tr("&Find Governor..."), f_.mnuPort,
            [this] { mnuPortFindGovernor_Click(f_, releasePorts, this); });

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->setObjectName(QStringLiteral("mnuHelp"));
  // Help items are bound to no model state, so refresh never touches them and they stay enabled
  // and visible.
  const auto addHelpItem = [this, help](const char* name, const QString& text,
                                        const std::function<void()>& onTrigger) {
    QAction* item = help->addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, onTrigger);
  };
  addHelpItem("mnuHelpDefinitions", tr("Parameter &Definitions"),
              [this] { mnuHelpDefinitions_Click(f_); });
  addHelpItem("mnuHelpGovernor", tr("&Governor Help"), [this] { mnuHelpGovernor_Click(f_); });
  addHelpItem("mnuHelpKelmora", tr("&Kelmora Help"), [this] { mnuHelpKelmora_Click(f_); });
  help->addSeparator();
  addHelpItem("mnuHelpAbout", tr("&About"), [this] { mnuHelpAbout_Click(f_, this); });
}

void Form1::buildHeader(QWidget* client) {
  QLabel* title = addLabel(client, "Label1", f_.Label1, {240, 60, 7200, 420});
  QFont font = title->font();
  font.setBold(true);
  // The title is one and a half times the form's 8-point size.
  font.setPointSizeF(font.pointSizeF() * 1.5);
  title->setFont(font);
  addLabel(client, "Label8", f_.Label8, {7800, 60, 3600, 240});
  addLabel(client, "Label10", f_.Label10, {7800, 300, 3600, 240});
}

void Form1::buildParameterFrame(QWidget* client) {
  // The frame is at twips {120, 600, 11760, 6000}, one gap in from each side across the full form
  // width. refresh may narrow it from the model's width.
  frmParmSetup_ = addFrame(client, "frmParmSetup", QString(), f_.frmParmSetup,
                           {kFrameGap, kMainTop, kFormWidth - 2 * kFrameGap, kMainHeight});
  msFlexGrid1_ = new FlexGridView(f_.MSFlexGrid1, frmParmSetup_);
  msFlexGrid1_->setObjectName(QStringLiteral("MSFlexGrid1"));

  auto* check = new QCheckBox(f_.Check1.caption, frmParmSetup_);
  check->setObjectName(QStringLiteral("Check1"));
  SetGeometryTwips(check, {240, 360, 1800, 300});
  // clicked fires only on user action, not on setChecked from refresh, so refreshing never writes
  // back into the model.
  connect(check, &QCheckBox::clicked, this, [this](bool checked) {
    f_.Check1.value = checked ? 1 : 0;
    rpm_update(f_);
  });
  check1_ = check;

  // The rpm boxes start hidden and unplaced; refreshRpmBoxes gives each one its text, place and
  // visibility from the model.
  for (size_t i = 0; i < rpmBoxes_.size(); ++i) {
    auto* box = new QLineEdit(frmParmSetup_);
    box->setObjectName(QStringLiteral("txt_rpm%1").arg(i));
    box->setReadOnly(true);
    box->setFrame(false);
    box->setAlignment(Qt::AlignCenter);
    box->hide();
    rpmBoxes_[i] = box;
  }
}

void Form1::buildSideFrames(QWidget* client) {
  // The frame is placed at the left edge at first; placeStatusFrame moves it beside the parameter
  // frame on every refresh.
  frmParmView_ = addFrame(client, "frmParmView", tr("Status"), f_.frmParmView,
                          {0, kMainTop, kSideFrameWidth, kMainHeight});
  (new FlexGridView(f_.MSFlexGrid2, frmParmView_))->setObjectName(QStringLiteral("MSFlexGrid2"));

  // The tuning frame starts at the same point as the parameter frame, so the model's visibility
  // states decide which of them shows.
  QGroupBox* tuning = addFrame(client, "frmTuning", tr("Tuning View"), f_.frmTuning,
                               {kFrameGap, kMainTop, kSideFrameWidth, kMainHeight});
  msFlexGrid3_ = new FlexGridView(f_.MSFlexGrid3, tuning);
  msFlexGrid3_->setObjectName(QStringLiteral("MSFlexGrid3"));

  // In the recorder view the chart and save-data frames stand beside the tuning view.
  constexpr int kChartHeight = 4800;
  QGroupBox* chart = addFrame(client, "frmChartRecorder", tr("Chart Recorder"),
                              f_.frmChartRecorder,
                              {kRightPartLeft, kMainTop, kRightPartWidth, kChartHeight});
  // The save-data frame's top is 600 + 4800 + 120 = 5520 twips, one gap under the chart frame.
  QGroupBox* saveData = addFrame(client, "frmSaveData", QString(), f_.frmSaveData,
                                 {kRightPartLeft, kMainTop + kChartHeight + kFrameGap,
                                  kRightPartWidth, kSaveDataHeight});
  QAbstractButton* viewTable =
      addButton(saveData, "btnViewChartToggle1", tr("View Table"), f_.btnViewChartToggle[1],
                {240, 300, 1200, kButtonHeight}, [this] { btnViewChartToggle_Click(f_, 1); });
  // The View Table button is made here so it is bound for refresh like the other buttons, then
  // handed to the panel to sit first in its row.
  new ChartRecorderPanel(f_, chart, saveData, viewTable);
}

void Form1::buildReadWriteFrame(QWidget* client) {
  QGroupBox* frame = addFrame(client, "frmReadWriteAll", QString(), f_.frmReadWriteAll,
                              {kFrameGap, kLowerTop, kReadWriteWidth, kLowerHeight});
  addButton(frame, "cmdReadAll", tr("Read All"), f_.cmdReadAll, {240, 240, 1200, kButtonHeight},
            [this] { cmdReadAll_Click(f_); });
  addButton(frame, "cmdWriteAll", tr("Write All"), f_.cmdWriteAll,
            {1560, 240, 1200, kButtonHeight}, [this] { cmdWriteAll_Click(f_); });
  barWriteAll_ = new QProgressBar(frame);
  barWriteAll_->setObjectName(QStringLiteral("barWriteAll"));
  barWriteAll_->setTextVisible(false);
  // The progress bar takes exactly the Write All button's place and is created after it, so it
  // covers the button whenever the model makes it visible.
  SetGeometryTwips(barWriteAll_, {1560, 240, 1200, kButtonHeight});
  addButton(frame, "Command1", tr("View Status"), f_.Command1, {2880, 240, 1320, kButtonHeight},
            [this] { Command1_Click(f_); });
  addButton(frame, "btnViewChartToggle0", tr("View Chart"), f_.btnViewChartToggle[0],
            {4320, 240, 1200, kButtonHeight}, [this] { btnViewChartToggle_Click(f_, 0); });

  addButton(frame, "cmdStartStopMonitoring", tr("START Monitoring"), f_.cmdStartStopMonitoring,
            {240, 840, 1800, kButtonHeight}, [this] { cmdStartStopMonitoring_Click(f_); });
  shape1_ = new Lamp(frame);
  shape1_->setObjectName(QStringLiteral("Shape1"));
  SetGeometryTwips(shape1_, {2160, 900, 300, 300});
  addLabel(frame, "Label9", f_.Label9, {2580, 930, 1800, 240});

  auto* caption = new QLabel(tr("Function Code"), frame);
  SetGeometryTwips(caption, {4440, 930, 1500, 240});
  txtFunctionCode_ = new QLineEdit(frame);
  txtFunctionCode_->setObjectName(QStringLiteral("txtFunctionCode"));
  SetGeometryTwips(txtFunctionCode_, {5940, 870, 900, 315});
  // textEdited fires only on typing, not on setText from refresh, so the model and the box do not
  // echo each other.
  connect(txtFunctionCode_, &QLineEdit::textEdited, this,
          [this](const QString& text) { f_.txtFunctionCode.text = text; });

  richTextBox1_ = new QTextEdit(client);
  richTextBox1_->setObjectName(QStringLiteral("RichTextBox1"));
  richTextBox1_->setReadOnly(true);
  richTextBox1_->setTabStopDistance(24);
  // Left is 120 + 7200 + 120 = 7440 and width is 12000 - 7200 - 360 = 4440 twips, so the panel
  // ends one gap short of the form's right edge, at 11880.
  SetGeometryTwips(richTextBox1_, {kFrameGap + kReadWriteWidth + kFrameGap, kLowerTop + 60,
                                   kFormWidth - kReadWriteWidth - 3 * kFrameGap, kLowerHeight - 60});
  richTextBox1_->hide();
}

void Form1::refresh() {
  setWindowTitle(f_.caption);
  for (const ButtonBinding& b : buttons_) {
    b.widget->setEnabled(b.state->enabled);
    b.widget->setVisible(b.state->visible);
    // An empty model caption means the design text given to addButton is shown.
    b.widget->setText(b.state->caption.isEmpty() ? b.designText : b.state->caption);
  }
  for (const ActionBinding& a : actions_) {
    a.action->setEnabled(a.state->enabled);
    a.action->setVisible(a.state->visible);
    // Only checkable actions take the checked state; plain items and menu actions ignore it.
    if (a.action->isCheckable()) a.action->setChecked(a.state->checked);
  }
  for (const LabelBinding& l : labels_) {
    l.label->setText(l.state->caption);
    l.label->setEnabled(l.state->enabled);
    l.label->setVisible(l.state->visible);
  }
  for (const FrameBinding& fr : frames_) {
    // A width of zero or less keeps the frame's current width, and the height is never changed
    // here.
    if (fr.state->width > 0) fr.frame->resize(FlexGrid::twipsToPixels(fr.state->width), fr.frame->height());
    fr.frame->setVisible(fr.state->visible);
  }
  // This call must follow the frame loop, since it reads the parameter frame's width just set.
  placeStatusFrame();

  check1_->setText(f_.Check1.caption);
  check1_->setChecked(f_.Check1.value == 1);
  check1_->setEnabled(f_.Check1.enabled);
  check1_->setVisible(f_.Check1.visible);
  refreshRpmBoxes();
  editing_->refresh();

  // Setting identical text would still move the cursor to the end while the user types, so only a
  // differing model text is written.
  if (txtFunctionCode_->text() != f_.txtFunctionCode.text) {
    txtFunctionCode_->setText(f_.txtFunctionCode.text);
  }
  txtFunctionCode_->setEnabled(f_.txtFunctionCode.enabled);
  txtFunctionCode_->setVisible(f_.txtFunctionCode.visible);

  // The model's maximum and value are rounded to the nearest whole step, with halves going away
  // from zero; for example, 49.5 becomes 50.
  barWriteAll_->setMaximum(static_cast<int>(std::lround(f_.barWriteAll.max)));
  barWriteAll_->setValue(static_cast<int>(std::lround(f_.barWriteAll.value)));
  barWriteAll_->setVisible(f_.barWriteAll.visible);

  shape1_->setFill(FlexGrid::toQColor(f_.Shape1.fillColor));
  shape1_->setVisible(f_.Shape1.visible);

  refreshHelpPanel();
  statusBar1_->setText(f_.statusBarText);
}

// The status frame stands to the right of the parameter frame, whose width follows the layout.
void Form1::placeStatusFrame() {
  // right() is the last pixel inside the frame, so +1 is the first pixel after it, and one
  // 120-twip gap is added on top.
  frmParmView_->move(frmParmSetup_->geometry().right() + 1 + FlexGrid::twipsToPixels(kFrameGap),
                     frmParmView_->y());
}

void Form1::refreshRpmBoxes() {
  for (size_t i = 0; i < rpmBoxes_.size(); ++i) {
    const TextBoxState& state = f_.txt_rpm[i];
    QLineEdit* box = rpmBoxes_[i];
    box->setText(state.text);
    box->setGeometry(Px(state.left, state.top, state.width, state.height));
    box->setEnabled(state.enabled);
    box->setVisible(state.visible);
    // A visible box is raised above its siblings so the grid never paints over it.
    if (state.visible) box->raise();
  }
}

void Form1::refreshHelpPanel() {
  const DisplayedRichText shown = DisplayRichText(f_.RichTextBox1);
  // The document is rebuilt only when the text or the emphasis changed, so an unchanged help text
  // is not reset on each refresh.
  if (shown.text != shownHelp_.text || shown.emphasisStart != shownHelp_.emphasisStart ||
      shown.emphasisLength != shownHelp_.emphasisLength) {
    richTextBox1_->setPlainText(shown.text);
    QTextCursor cursor(richTextBox1_->document());
    // The emphasis covers [start, start + length): the cursor anchors at start and extends by
    // length characters. For example, start 10 and length 4 bolds and underlines characters 10 to
    // 13.
    cursor.setPosition(shown.emphasisStart);
    cursor.setPosition(shown.emphasisStart + shown.emphasisLength, QTextCursor::KeepAnchor);
    QTextCharFormat emphasis;
    emphasis.setFontWeight(QFont::Bold);
    emphasis.setFontUnderline(true);
    cursor.mergeCharFormat(emphasis);
    // The shown text is remembered so the next refresh can compare against what is on screen.
    shownHelp_ = shown;
  }
  richTextBox1_->setVisible(f_.RichTextBox1.visible);
}
