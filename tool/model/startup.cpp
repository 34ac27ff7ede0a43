/*
 * Brings the window up and handles the serial port choice. The port comes from this run's override
 * or from the CommPort file, is written back to that file when chosen from the menu, and is opened
 * with Serial1 and Ostrel1 pointed at it. Timer1, which drives the governor traffic, is stopped
 * around each port change and started again by every path through ApplyCommPort and OpenPort,
 * including the failing ones. Form_Load then connects the link, queues identification and lays out
 * the view before starting the timer once more.
 */
#include "tool/model/startup.h"

#include <QDir>

#include "control/ostrel.h"
#include "control/serial.h"
#include "tool/link/comm_port_file.h"
#include "tool/link/port_line.h"
#include "tool/model/form1_model.h"
#include "tool/model/governor_config.h"
#include "tool/model/parameter_view.h"
#include "tool/model/program_folders.h"
#include "tool/model/read_all.h"

namespace {

constexpr int16_t kFirstPort = 1;
constexpr int16_t kLastPort = 4;
constexpr int16_t kStartCountdown = 4;
constexpr int16_t kStartChartSpan = 2000;

void CheckPortMenu(Form1Model& f, int16_t port) {
  for (ControlState& item : f.mnuPortCom) item.checked = false;
  // A port outside 1 to 4 leaves every item unchecked.
  if (port >= kFirstPort && port <= kLastPort) f.mnuPortComItem(port).checked = true;
}

void PortChosen(Form1Model& f, int16_t port) {
  f.selectedPort = port;
  // A newly chosen port starts again at governor node 1.
  f.governorNode = 1;
  ApplyCommPort(f, f.selectedPort);
}

// Applies the fixed serial settings to `port` and points the link at it (Timer1 is stopped).
void OpenPort(Form1Model& f, int16_t port) {
  // Timer1 is restarted here too, so the caller finds it running whichever way this ends.
  if (f.Serial1 == nullptr || f.Ostrel1 == nullptr) {
    f.Timer1.start();
    f.MsgBox(QStringLiteral("The governor link is not available."));
    f.markChanged();
    return;
  }
  OpenSerialPort(*f.Serial1, PortLineFor(f.portSettingsPath, port), port);
  f.Ostrel1->setNode(f.governorNode);
  f.Ostrel1->setPort(port);
  f.Ostrel1->setErrorCode(0);
  CheckPortMenu(f, port);
  f.Timer1.start();
  f.markChanged();
}

}  // namespace

void ApplyCommPort(Form1Model& f, int16_t& port) {
  f.Timer1.stop();
  QString error;
  // If the file cannot be written, the port is not opened at all; the message carries the reason.
  if (!WriteCommPortFile(f.commPortDir, port, error)) {
    f.Timer1.start();
    f.MsgBox(error);
    f.markChanged();
    return;
  }
  OpenPort(f, port);
}

void Form_Load(Form1Model& f) {
  f.Timer1.stop();
  f.configMissing = false;
  f.writeVerifyPending = false;
  f.configLoaded = false;
  f.caption = f.appTitle + QStringLiteral(" Version ") + f.appVersion;
  f.ErrorCountdown = kStartCountdown;
  f.OkCountdown = kStartCountdown;
  f.mpuFileName = QDir(OwnFilesFolder(f.appDir)).filePath(QStringLiteral("MPU_DATA00.CSV"));
  f.txt_filename_mpu_data.text = f.mpuFileName;

  // A port fixed for this run is opened without being written to the CommPort file, so the saved
  // choice stays untouched.
  if (f.portForThisRun != 0) {
    f.selectedPort = f.portForThisRun;
    CheckPortMenu(f, f.selectedPort);
    OpenPort(f, f.selectedPort);
  } else {
    f.selectedPort = ReadCommPortFile(f.commPortDir);
    CheckPortMenu(f, f.selectedPort);
    ApplyCommPort(f, f.selectedPort);
  }
  if (f.Ostrel1 != nullptr) f.Ostrel1->Connect(false);

  f.paramCount = 0;
  f.transmitRing.ResetToIdentification();
  ShowParameterView(f);
  f.firstLayout = true;
  LoadGovernorConfiguration(f);
  // Nothing that needs a governor is offered before one is identified and loaded.
  SetGovernorLoaded(f, false);

  f.chart.Strip1.setHorizontalSpan(kStartChartSpan);
  f.mpuLoggingOn = false;
  f.barWriteAll.value = 0;
  f.mpuSamplesTotal = 0;
  f.mpuLinesInFile = 0;
  f.Timer1.start();
  f.markChanged();
}

void mnuPortCom1_Click(Form1Model& f) { PortChosen(f, 1); }
void mnuPortCom2_Click(Form1Model& f) { PortChosen(f, 2); }
void mnuPortCom3_Click(Form1Model& f) { PortChosen(f, 3); }
void mnuPortCom4_Click(Form1Model& f) { PortChosen(f, 4); }

void Form_Unload(Form1Model& f) {
  f.mpuLoggingOn = false;
  if (f.Ostrel1 != nullptr) f.Ostrel1->Disconnect();
}

void mnuFileExit_Click(Form1Model& f) {
  f.mpuLoggingOn = false;
  emit f.exitProgram();
}
