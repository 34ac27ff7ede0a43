// Everything the main window knows and shows, as plain state: the hidden identification boxes,
// the parameter model, the request queue, the three grids and the state of the controls. The
// tool's routines (tool/model, and above it tool/ui, tool/files, tool/app) work on it; the link
// routines (tool/link) see it only as their client; the Qt window is a view over it and
// refreshes on changed().
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "tool/link/link_client.h"
#include "tool/link/transmit_ring.h"
#include "tool/model/chart_recorder_state.h"
#include "tool/model/control_state.h"
#include "tool/model/exchange_state.h"
#include "tool/model/flex_grid.h"
#include "tool/values/value_text.h"

class ChmArchive;
class Ostrel;
class Serial;

class Form1Model : public QObject, public LinkClient {
  Q_OBJECT

 public:
  static constexpr int kMaxParams = kParamSlots;  // setup parameters the table holds
  static constexpr int kMaxMonitored = 17;   // status rows the status view holds
  static constexpr int kTuningRows = 20;
  static constexpr int kRpmBoxes = 20;
  static constexpr int kTimerIntervalMs = 300;
  static constexpr int kRequestCodes = 14;   // request codes 0..13

  explicit Form1Model(QObject* parent = nullptr);

  // --- Outside world -------------------------------------------------------------------------
  // The link controls; not owned. Routines that need them do nothing while they are missing.
  Ostrel* Ostrel1 = nullptr;
  Serial* Serial1 = nullptr;
  // Plain OK message boxes go through here (the window shows them, tests record them).
  std::function<void(const QString&)> messageBox;
  void MsgBox(const QString& text) override;
  // Help pages go through here (the window shows them in its help viewer, tests record them).
  std::function<void(std::shared_ptr<const ChmArchive> file, const QString& page)> showHelpTopic;
  // Folder of the program (database, help files, speed log); defaults to the program's folder.
  QString appDir;
  // Folder of "CommPort.txt"; empty means the process's current directory.
  QString commPortDir;
  // The server's settings file whose port records give Serial1 its line settings; empty: the
  // fixed 9600 baud, no parity, one stop bit, RTU.
  QString portSettingsPath;
  // The slave address of the governor (1 unless Find Governor found it at another).
  int16_t governorNode = 1;
  // The configuration database; empty means "KELMORA_CONFIG_ver2.mdb" in appDir.
  QString configDatabasePath;
  QString appTitle;
  QString appVersion;  // "major.minor.revision"
  QString caption;     // window caption

  // The 300 ms scheduler tick. The tick routine connects to its timeout().
  QTimer Timer1;

  // Tells the view to refresh; several calls within one event turn give one changed().
  void markChanged();

  // --- Identification (decimal text, as the governor reported it) ---------------------------
  QString txtrd_model_num;
  QString txtrd_version_num;  // software number
  QString txtrd_hardware_num;
  QString txtrd_setup_parms;
  QString txtrd_monitored_parms;
  QString txtrd_menu_parms;
  QString txtrd_config_parms;
  QString governorKey;  // nine digits: model, hardware, software

  // --- Parameter model -----------------------------------------------------------------------
  int16_t paramCount = 0;
  int16_t monitoredCount = 0;
  std::array<bool, kMaxParams + 1> paramPresent{};
  std::array<bool, kTuningRows + 1> tuningRowInUse{};
  std::array<int16_t, kTuningRows + 1> tuningList{};  // 1-based parameter numbers, 0 = empty
  std::array<int16_t, kRpmBoxes + 1> rpmList{};       // 1-based parameter numbers, 0 = none
  std::array<double, kMaxMonitored + 1> statusLow{};
  std::array<double, kMaxMonitored + 1> statusHigh{};
  std::array<int16_t, kMaxMonitored + 1> statusFormat{};
  std::array<QString, kMaxMonitored + 1> statusUnits;
  bool configLoaded = false;
  bool configMissing = false;
  // The governor shown is identified and its configuration loaded: the commands that need one
  // (files, Write All, the status and chart views, monitoring) are enabled exactly while it holds.
  bool governorLoaded = false;
  bool firstLayout = false;
  bool minMaxShown = true;
  QString currentValueText;  // result of GetParamValueText

  // --- Link and requests ---------------------------------------------------------------------
  int16_t selectedPort = 1;
  // 0: start-up takes the port remembered in "CommPort.txt"; else start-up uses this port (1..9)
  // for this run only and leaves the file alone.
  int16_t portForThisRun = 0;
  TransmitRing transmitRing;
  int16_t RequestState = 0;  // code of the outstanding request, 0 = none
  int16_t RequestArg = 0;
  int16_t WaitTicks = 0;
  int16_t editedParamIndex = 0;
  int16_t ErrorCountdown = 4;
  int16_t OkCountdown = 4;
  bool writeVerifyPending = false;
  bool writeAllActive = false;
  bool autoReadOn = false;
  bool blinkToggle = false;
  // Progress of Read All and Write All beyond the flags above.
  GovernorExchange exchange;
  // What ReadDone does for each request code (2..11 and 13 are run; the rest are ignored),
  // filled from the one table of tool/model/read_continuations.cpp.
  std::array<std::function<void()>, kRequestCodes> readContinuation;
  // Called after the answer of a status poll has filled the status view (the command line's
  // monitor writes its row from it).
  std::function<void()> statusValuesRead;

  // --- The link's client ----------------------------------------------------------------------
  Ostrel* LinkControl() const override { return Ostrel1; }
  TransmitRing& PendingRequests() override { return transmitRing; }
  // Ostrel1's events, handled by the routines of tool/model/link_answers.h.
  void ReadDone() override;
  void WriteDone() override;
  void CommError() override;
  QObject& EventReceiver() override { return *this; }

  // --- Grids ---------------------------------------------------------------------------------
  FlexGrid MSFlexGrid1;  // parameter table
  FlexGrid MSFlexGrid2;  // status view
  FlexGrid MSFlexGrid3;  // tuning view

  // --- Controls ------------------------------------------------------------------------------
  // The form's control names are kept: the window and the tests find the controls by them.
  ControlState Label1;   // heading of the parameter table: "TLV-<model> Parameter Setup"
  ControlState Label8;   // "Hardware: <number>" of the identified governor
  ControlState Label9;   // "Auto Read is ON" / "Auto Read is OFF" beside the monitoring button
  ControlState Label10;  // "Software: <number>" of the identified governor
  CheckBoxState Check1;  // " RPM values ": shows the rpm boxes beside the frequency parameters
  std::array<TextBoxState, kRpmBoxes> txt_rpm;
  TextBoxState txtFunctionCode;
  TextBoxState txt_filename_mpu_data;
  QString statusBarText;
  RichTextState RichTextBox1;
  ProgressBarState barWriteAll;
  ShapeState Shape1;  // monitoring lamp

  ControlState cmdReadAll;
  ControlState cmdWriteAll;
  ControlState Command1;  // "View Status" / "View Min/Max"
  ControlState cmdStartStopMonitoring;
  std::array<ControlState, 2> btnViewChartToggle;

  ControlState mnuFileOpen;
  ControlState mnuFileSave;
  ControlState mnuFileConvert;
  ControlState mnuFilePrint;
  ControlState mnuFileExit;
  ControlState mnuView;
  ControlState mnuViewParameters;
  ControlState mnuViewRecorder;
  ControlState mnuPort;
  std::array<ControlState, 4> mnuPortCom;  // mnuPortCom1 .. mnuPortCom4
  ControlState& mnuPortComItem(int port) { return mnuPortCom[static_cast<size_t>(port - 1)]; }

  FrameState frmParmSetup;
  FrameState frmParmView;
  FrameState frmReadWriteAll;
  FrameState frmTuning;
  FrameState frmChartRecorder;
  FrameState frmSaveData;

  // --- Chart and speed log start state ------------------------------------------------------
  QString mpuFileName;
  bool mpuLoggingOn = false;
  int32_t mpuSamplesTotal = 0;
  int32_t mpuLinesInFile = 0;
  // The recorder view: the strip chart, its options, filter and limit warning, the log's limits.
  ChartRecorderState chart;

 signals:
  void changed();
  // mnuFileExit_Click: end the program at once.
  void exitProgram();
  // A Read All (or the identification at start-up) has ended; exchange.readAll tells how.
  void readAllEnded();
  // A Write All has ended (exchange.writeAll.end tells how); its failure message, if any, is
  // shown from the event loop after this.
  void writeAllEnded();

 private:
  bool changePending_ = false;
};
