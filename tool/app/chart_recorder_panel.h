// The controls of the recorder view, built into the two frames the main window gives them:
// the strip chart with the filter, horizontal-scale and vertical-scale frames in the chart frame,
// and the detection, pause and speed-log controls in the save-data frame. Each control shows the
// model's state when the model reports a change, and hands every user action to the model's
// handler. Widgets carry the model's names as object names.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "tool/model/form1_model.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class StripChartWidget;

class ChartRecorderPanel : public QObject {
  Q_OBJECT

 public:
  // `viewTableButton`, when given, is placed first in the save-data frame's button row.
  ChartRecorderPanel(Form1Model& model, QWidget* chartFrame, QWidget* saveDataFrame,
                     QWidget* viewTableButton = nullptr);

  StripChartWidget* strip() const { return strip_; }
  // Asks for the log file's name when "Data File =" is pressed; empty when cancelled. A save
  // dialog titled "Save MPU DATA" unless replaced (tests answer without a dialog).
  std::function<QString()> chooseLogFile;

  void refresh();

 private:
  void buildChartFrame(QWidget* frame);
  QWidget* buildFilterFrame(QWidget* parent);
  QWidget* buildHorizontalFrame(QWidget* parent);
  QWidget* buildVerticalFrame(QWidget* parent);
  void buildSaveDataFrame(QWidget* frame, QWidget* viewTableButton);
  QLineEdit* addScaleBox(QWidget* parent, const char* name, QString ChartRecorderState::*text,
                         const std::function<void(Form1Model&)>& commit);
  QPushButton* addButton(QWidget* parent, const char* name, const QString& text,
                         const std::function<void()>& onClick);
  QString askForLogFile();

  Form1Model& f_;
  StripChartWidget* strip_ = nullptr;
  QButtonGroup* filterOptions_ = nullptr;
  QButtonGroup* horizontalOptions_ = nullptr;
  QButtonGroup* verticalOptions_ = nullptr;
  QLineEdit* bottomBox_ = nullptr;
  QLineEdit* topBox_ = nullptr;
  QLineEdit* middleBox_ = nullptr;
  QLabel* unitsFull_ = nullptr;
  QLabel* unitsMiddle_ = nullptr;
  QLabel* speedAverage_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QCheckBox* check2_ = nullptr;
  QPushButton* command4_ = nullptr;
  QLineEdit* fileName_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* fileFull_ = nullptr;
};
