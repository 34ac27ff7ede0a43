/*
 * Builds the chart recorder's widgets inside a chart frame and a save-data frame supplied by the
 * caller, and keeps them in step with Form1Model. User input flows to the model: option ids,
 * Return or clicks in the scale boxes, and buttons call the model's handler functions, while typed
 * scale text goes straight into ChartRecorderState fields. The flow back is refresh, run once at
 * construction and on every Form1Model::changed. It copies selections, texts, captions and
 * visibility into the widgets, rewriting a line edit only when its text differs. The panel is a
 * QObject child of the chart frame and is destroyed with it.
 */
#include "tool/app/chart_recorder_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "tool/chart/strip_chart_widget.h"
#include "tool/model/chart_recorder.h"

namespace {

// Filter option ids 0 to 7 are the model's opt_filter values, and each tip names the weight of its
// option.
constexpr int kFilterOptions = 8;
const char* const kFilterTips[kFilterOptions] = {"No filter", "100 %", "50 %", "25 %",
                                                 "10 %",      "5 %",   "2 %",  "1 %"};
// Captions of horizontal scale ids 0 to 4, in seconds.
const char* const kHorizontalCaptions[] = {"60", "30", "20", "10", "5"};
constexpr int kScaleBoxWidth = 52;
constexpr int kSpacing = 4;
constexpr int kProgressWidth = 90;
constexpr int kAverageWidth = 80;

// Mouse clicks on a text box count as its Click event.
class ClickFilter : public QObject {
 public:
  ClickFilter(QObject* parent, std::function<void()> onClick)
      : QObject(parent), onClick_(std::move(onClick)) {}

 protected:
  // The callback runs on any mouse button release. Returning false still passes the release on to
  // the box itself.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) onClick_();
    return false;
  }

 private:
  std::function<void()> onClick_;
};

// Checks option `index` of the group, or none while `index` is not one of its ids.
void ShowSelection(QButtonGroup* group, int index) {
  QAbstractButton* selected = group->button(index);
  if (selected != nullptr) {
    if (!selected->isChecked()) selected->setChecked(true);
    return;
  }
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(false);
  group->setExclusive(true);
}

// refresh runs on every model change, so this skips setText when nothing changed; setText would
// move the cursor of a box being edited.
void ShowText(QLineEdit* box, const QString& text) {
  if (box->text() != text) box->setText(text);
}

// A titled frame at least as wide as its title.
QGroupBox* NamedFrame(QWidget* parent, const char* name, const QString& title) {
  // The 20 pixel margin keeps the whole title visible, because a group box does not widen for its
  // title.
  constexpr int kTitleMargin = 20;
  auto* frame = new QGroupBox(title, parent);
  frame->setObjectName(QString::fromLatin1(name));
  frame->setMinimumWidth(frame->fontMetrics().horizontalAdvance(title) + kTitleMargin);
  return frame;
}

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QRadioButton* NamedOption(QWidget* parent, QButtonGroup* group, const QString& name, int index,
                          const QString& text) {
  auto* option = new QRadioButton(text, parent);
  option->setObjectName(name);
  group->addButton(option, index);
  return option;
}

}  // namespace

ChartRecorderPanel::ChartRecorderPanel(Form1Model& model, QWidget* chartFrame,
                                       QWidget* saveDataFrame, QWidget* viewTableButton)
    : QObject(chartFrame), f_(model) {
  // Callers can replace chooseLogFile, for example to pick a log file without a dialog.
  chooseLogFile = [this] { return askForLogFile(); };
  buildChartFrame(chartFrame);
  buildSaveDataFrame(saveDataFrame, viewTableButton);
  // Connected before the first refresh, so the widgets follow the model from the start.
  connect(&f_, &Form1Model::changed, this, &ChartRecorderPanel::refresh);
  refresh();
}

void ChartRecorderPanel::buildChartFrame(QWidget* frame) {
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
  layout->setSpacing(kSpacing);
  // The strip draws the model's Strip1, and stretch 1 gives it all spare height.
  strip_ = new StripChartWidget(f_.chart.Strip1, frame);
  strip_->setObjectName(QStringLiteral("Strip1"));
  layout->addWidget(strip_, 1);

  // Filtering above the horizontal scale, the vertical scale beside both.
  auto* options = new QGridLayout();
  options->setSpacing(kSpacing);
  options->addWidget(buildFilterFrame(frame), 0, 0);
  options->addWidget(buildHorizontalFrame(frame), 1, 0);
  // The vertical scale frame spans both option rows in column 1.
  options->addWidget(buildVerticalFrame(frame), 0, 1, 2, 1);
  layout->addLayout(options);
}

QWidget* ChartRecorderPanel::buildFilterFrame(QWidget* parent) {
  QGroupBox* frame = NamedFrame(parent, "Frame1", tr("Chart Recorder Signal Filtering"));
  auto* rows = new QVBoxLayout(frame);
  rows->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
  auto* weights = new QHBoxLayout();
  weights->setSpacing(0);
  filterOptions_ = new QButtonGroup(frame);
  weights->addWidget(NamedLabel(frame, "Label3", tr("Min")));
  for (int i = 0; i < kFilterOptions; ++i) {
    // The options have no text, so the tooltip is the only label of each weight. The id doubles as
    // the model value read by ShowSelection.
    QRadioButton* option = NamedOption(frame, filterOptions_, QStringLiteral("opt_filter%1").arg(i), i, {});
    option->setToolTip(tr(kFilterTips[i]));
    weights->addWidget(option);
  }
  weights->addWidget(NamedLabel(frame, "Label4", tr("Max")));
  weights->addStretch(1);
  rows->addLayout(weights);
  // idClicked fires only on clicks, not on refresh's setChecked, so refresh does not call the
  // handler again.
  connect(filterOptions_, &QButtonGroup::idClicked, this, [this](int id) { opt_filter_Click(f_, id); });

  auto* average = new QHBoxLayout();
  text2_ = new QLineEdit(frame);
  text2_->setObjectName(QStringLiteral("Text2"));
  text2_->setReadOnly(true);
  text2_->setAlignment(Qt::AlignRight);
  text2_->setFixedWidth(kAverageWidth);
  speedAverage_ = NamedLabel(frame, "lblSpeedAverage", {});
  average->addWidget(text2_);
  average->addWidget(speedAverage_, 1);
  rows->addLayout(average);
  return frame;
}

QWidget* ChartRecorderPanel::buildHorizontalFrame(QWidget* parent) {
  QGroupBox* frame = NamedFrame(parent, "Frame3", tr("Horizontal Scale in seconds"));
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
  horizontalOptions_ = new QButtonGroup(frame);
  // All horizontal options sit on one row, and the stretch column after them keeps them packed
  // left.
  for (int i = 0; i < static_cast<int>(std::size(kHorizontalCaptions)); ++i) {
    grid->addWidget(NamedOption(frame, horizontalOptions_, QStringLiteral("opt_horizontal_scale%1").arg(i),
                                i, QString::fromLatin1(kHorizontalCaptions[i])),
                    0, i);
  }
  grid->setColumnStretch(static_cast<int>(std::size(kHorizontalCaptions)), 1);
  connect(horizontalOptions_, &QButtonGroup::idClicked, this,
          [this](int id) { opt_horizontal_scale_Click(f_, id); });
  return frame;
}

QWidget* ChartRecorderPanel::buildVerticalFrame(QWidget* parent) {
  QGroupBox* frame = NamedFrame(parent, "Frame2", tr("Vertical Scale"));
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
  grid->setVerticalSpacing(1);
  verticalOptions_ = new QButtonGroup(frame);
  // Option 0 charts from the bottom box to the top box, option 1 charts 10% either side of the
  // middle box, and option 2 uses a fixed range.
  grid->addWidget(NamedOption(frame, verticalOptions_, QStringLiteral("opt_vertical_scale0"), 0, {}), 0, 0);
  // The bottom and top boxes share txtVerticalScaleFull_Commit, which reads both fields.
  bottomBox_ = addScaleBox(frame, "txtVerticalScaleBottom", &ChartRecorderState::txtVerticalScaleBottom,
                           txtVerticalScaleFull_Commit);
  topBox_ = addScaleBox(frame, "txtVerticalScaleTop", &ChartRecorderState::txtVerticalScaleTop,
                        txtVerticalScaleFull_Commit);
  unitsFull_ = NamedLabel(frame, "lblVerticalUnitsFull", {});
  grid->addWidget(bottomBox_, 0, 1);
  grid->addWidget(NamedLabel(frame, "Label11", tr("to")), 0, 2);
  grid->addWidget(topBox_, 0, 3);
  grid->addWidget(unitsFull_, 0, 4);

  grid->addWidget(NamedOption(frame, verticalOptions_, QStringLiteral("opt_vertical_scale1"), 1,
                              tr("+/- 10% of")),
                  1, 0, 1, 3);
  middleBox_ = addScaleBox(frame, "txtVerticalScaleMiddle", &ChartRecorderState::txtVerticalScaleMiddle,
                           txtVerticalScaleMiddle_Commit);
  unitsMiddle_ = NamedLabel(frame, "lblVerticalUnitsMiddle", {});
  grid->addWidget(middleBox_, 1, 3);
  grid->addWidget(unitsMiddle_, 1, 4);

  grid->addWidget(NamedOption(frame, verticalOptions_, QStringLiteral("opt_vertical_scale2"), 2,
                              tr("0 to 12000 Hz")),
                  2, 0, 1, 5);
  grid->setColumnStretch(5, 1);
  connect(verticalOptions_, &QButtonGroup::idClicked, this,
          [this](int id) { opt_vertical_scale_Click(f_, id); });
  return frame;
}

// Each edit stores the typed text in the given ChartRecorderState member without committing it.
// Return or a mouse release in the box runs commit. textEdited is not emitted by setText, so
// refresh does not feed back into the model.
QLineEdit* ChartRecorderPanel::addScaleBox(QWidget* parent, const char* name,
                                           QString ChartRecorderState::*text,
                                           const std::function<void(Form1Model&)>& commit) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setFixedWidth(kScaleBoxWidth);
  connect(box, &QLineEdit::textEdited, this, [this, text](const QString& typed) { f_.chart.*text = typed; });
  connect(box, &QLineEdit::returnPressed, this, [this, commit] { commit(f_); });
  // The filter is parented to the box and is deleted with it.
  box->installEventFilter(new ClickFilter(box, [this, commit] { commit(f_); }));
  return box;
}

QPushButton* ChartRecorderPanel::addButton(QWidget* parent, const char* name, const QString& text,
                                           const std::function<void()>& onClick) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  connect(button, &QPushButton::clicked, this, onClick);
  return button;
}

void ChartRecorderPanel::buildSaveDataFrame(QWidget* frame, QWidget* viewTableButton) {
  auto* rows = new QVBoxLayout(frame);
  rows->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
  rows->setSpacing(kSpacing);

  auto* detection = new QHBoxLayout();
  // addWidget reparents the caller's button into this row when one is given.
  if (viewTableButton != nullptr) detection->addWidget(viewTableButton);
  command4_ = addButton(frame, "Command4", tr("Pause Chart"), [this] { Command4_Click(f_); });
  detection->addWidget(command4_);
  detection->addWidget(addButton(frame, "Command2", tr("Reset Detect"), [this] { Command2_Click(f_); }));
  // The caption is read from the model once, when the box is built. clicked stores 1 or 0 and
  // marks the model changed.
  check2_ = new QCheckBox(f_.chart.Check2.caption, frame);
  check2_->setObjectName(QStringLiteral("Check2"));
  connect(check2_, &QCheckBox::clicked, this, [this](bool on) {
    f_.chart.Check2.value = on ? 1 : 0;
    f_.markChanged();
  });
  detection->addWidget(check2_, 1);
  rows->addLayout(detection);

  // The log file with its reset, and how full the log is.
  auto* file = new QHBoxLayout();
  file->addWidget(addButton(frame, "cmdMpuFileName", tr("Data File ="), [this] {
    // With no chooser set, the handler receives an empty name.
    cmdMpuFileName_Chosen(f_, chooseLogFile ? chooseLogFile() : QString());
  }));
  fileName_ = new QLineEdit(frame);
  fileName_->setObjectName(QStringLiteral("txt_filename_mpu_data"));
  fileName_->setReadOnly(true);
  file->addWidget(fileName_, 1);
  file->addWidget(addButton(frame, "cmdMpuFileReset", tr("Data Reset"), [this] { cmdMpuFileReset_Click(f_); }));
  progress_ = new QProgressBar(frame);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_->setRange(0, 100);
  progress_->setFixedWidth(kProgressWidth);
  fileFull_ = NamedLabel(frame, "lblDataFileFull", f_.chart.lblDataFileFull.caption);
  fileFull_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
  file->addWidget(progress_);
  file->addWidget(fileFull_);
  rows->addLayout(file);
}

// The dialog opens in the folder of the current mpuFileName and adds .csv when no suffix is typed.
// Cancel, or no file selected, returns an empty QString.
QString ChartRecorderPanel::askForLogFile() {
  QFileDialog dialog(strip_->window(), tr("Save MPU DATA"), QFileInfo(f_.mpuFileName).absolutePath(),
                     tr("Text (*.csv)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

void ChartRecorderPanel::refresh() {
  const ChartRecorderState& c = f_.chart;
  ShowSelection(filterOptions_, c.opt_filter);
  ShowSelection(horizontalOptions_, c.opt_horizontal_scale);
  ShowSelection(verticalOptions_, c.opt_vertical_scale);
  ShowText(bottomBox_, c.txtVerticalScaleBottom);
  ShowText(topBox_, c.txtVerticalScaleTop);
  ShowText(middleBox_, c.txtVerticalScaleMiddle);
  unitsFull_->setText(c.lblVerticalUnitsFull.caption);
  unitsMiddle_->setText(c.lblVerticalUnitsMiddle.caption);
  speedAverage_->setText(c.lblSpeedAverage.caption);
  ShowText(text2_, c.Text2);
  // Checked only when the model value is exactly 1.
  check2_->setChecked(c.Check2.value == 1);
  command4_->setText(c.Command4.caption);
  ShowText(fileName_, f_.txt_filename_mpu_data.text);
  // The model value is rounded to the nearest whole number for the 0 to 100 bar. For example, 49.5
  // shows as 50.
  progress_->setValue(static_cast<int>(std::lround(c.ProgressBar1.value)));
  progress_->setVisible(c.ProgressBar1.visible);
  fileFull_->setVisible(c.lblDataFileFull.visible);
}
