/*
 * Checks the COM port file and the form's start-up and shutdown. ReadCommPortFile and
 * WriteCommPortFile are tested directly against a temporary folder. The StartUp fixture wires a
 * fresh model to a FakeOstrel, a FakeSerial and that folder. Form_Load reads the remembered port,
 * or a port given for this run, applies the fixed serial settings to the fakes, connects, queues
 * the identification request and starts Timer1. The COM menu handlers apply and remember a port,
 * and exit and unload differ in whether the link is disconnected.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include "fake_link.h"
#include "tool/link/comm_port_file.h"
#include "tool/model/form1_model.h"
#include "tool/model/startup.h"

namespace {

// A failed ASSERT here only leaves this helper; the test itself keeps running.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  // A missing file reads as "<missing>", so a comparison against real content fails visibly.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(CommPortFile, ReadsPortOneToFourAndOneForAnythingElse) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_EQ(ReadCommPortFile(dir.path()), 1) << "missing file";
  // Only a leading whole number 1–4 counts; leading spaces and a quote are skipped, and comma,
  // space or dot end the number. Everything else, including overflowing values, gives 1.
  const std::pair<QByteArray, int16_t> cases[] = {
      {"", 1},       {"\r\n", 1},    {"abc\r\n", 1}, {"7\r\n", 1},      {"0\r\n", 1},
      {"-3\r\n", 1}, {"5", 1},       {"2\r\n", 2},   {"3", 3},          {" 4 \r\n", 4},
      {"3,1\r\n", 3}, {"2 9\r\n", 2}, {"\"3\"\r\n", 3}, {"4.4\r\n", 4},  {"99999999999999999999", 1},
      {"1e999", 1},  {QByteArray(100000, '7'), 1}, {QByteArray("\x00\xff\x01", 3), 1}};
  for (const auto& [content, port] : cases) {
    WriteFile(CommPortFilePath(dir.path()), content);
    EXPECT_EQ(ReadCommPortFile(dir.path()), port) << content.left(20).toStdString();
  }
}

TEST(CommPortFile, WritesTheNumberAndCrLf) {
  QTemporaryDir dir;
  QString error;
  ASSERT_TRUE(WriteCommPortFile(dir.path(), 2, error));
  EXPECT_EQ(ReadFile(CommPortFilePath(dir.path())), "2\r\n");
  ASSERT_TRUE(WriteCommPortFile(dir.path(), 4, error));
  EXPECT_EQ(ReadFile(CommPortFilePath(dir.path())), "4\r\n");
  // A folder that does not exist makes the write fail and fills error.
  EXPECT_FALSE(WriteCommPortFile(dir.filePath("no/such/folder"), 1, error));
  EXPECT_FALSE(error.isEmpty());
}

class StartUp : public testing::Test {
 protected:
  // Every test gets its own empty folder, which serves both as the COM port directory and as the
  // app directory.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Wire(f);
  }
  void Wire(Form1Model& model) {
    model.Ostrel1 = &link;
    model.Serial1 = &serial;
    model.commPortDir = dir.path();
    model.appDir = dir.path();
    model.messageBox = [this](const QString& text) { messages << text; };
  }
  QStringList CheckedPorts(const Form1Model& model) const {
    QStringList checked;
    for (int port = 1; port <= 4; ++port) {
      if (model.mnuPortCom[static_cast<size_t>(port - 1)].checked) checked << QString::number(port);
    }
    return checked;
  }

  QTemporaryDir dir;
  Form1Model f;
  FakeOstrel link;
  FakeSerial serial;
  QStringList messages;
};

TEST_F(StartUp, WithoutAFileUsesCom1AndRemembersIt) {
  Form_Load(f);
  EXPECT_EQ(f.selectedPort, 1);
  EXPECT_EQ(CheckedPorts(f), QStringList{"1"});
  EXPECT_EQ(ReadFile(CommPortFilePath(dir.path())), "1\r\n");
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StartUp, AppliesTheLinkSettingsConnectsAndQueuesIdentification) {
  WriteFile(CommPortFilePath(dir.path()), "2\r\n");
  // Every setting starts at a value that Form_Load must overwrite, so each expectation shows a
  // forced value.
  serial.BaudCode = 0;
  serial.ParityCode = 0;
  serial.ProtocolCode = 1;
  serial.RtsCtsFlow = true;
  serial.DtrDsrFlow = true;
  serial.StopBitsCode = 2;
  serial.TimeoutMs = 5;
  serial.DataBits = 7;
  serial.RtsOnDelayMs = 9;
  serial.RtsOffDelayMs = 9;
  link.setNode(7);
  // The node, the error code and the pending ring entry are all stale values that start-up must
  // reset.
  link.setErrorCode(301);
  f.transmitRing.Append({0, 3});

  Form_Load(f);

  EXPECT_EQ(serial.opens, 1);
  EXPECT_EQ(serial.Port, 2);
  EXPECT_EQ(serial.BaudCode, 5);
  EXPECT_EQ(serial.DataBits, 8);
  EXPECT_EQ(serial.ParityCode, 2);
  EXPECT_EQ(serial.StopBitsCode, 0);
  EXPECT_EQ(serial.ProtocolCode, 2);
  EXPECT_EQ(serial.TimeoutMs, 1000);
  EXPECT_EQ(serial.RtsOnDelayMs, 0);
  EXPECT_EQ(serial.RtsOffDelayMs, 0);
  EXPECT_FALSE(serial.RtsCtsFlow);
  EXPECT_FALSE(serial.DtrDsrFlow);
  EXPECT_EQ(link.port(), 2);
  EXPECT_EQ(link.node(), 1);
  EXPECT_EQ(link.errorCode(), 0);
  EXPECT_EQ(link.connects, 1);

  // Start-up clears the ring and leaves only request 7 queued.
  EXPECT_EQ(f.paramCount, 0);
  RingEntry entry;
  ASSERT_TRUE(f.transmitRing.TakeNext(entry));
  EXPECT_EQ(entry.RequestCode, 7);
  EXPECT_TRUE(f.transmitRing.Empty());
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_EQ(f.Timer1.interval(), 300);
}

// A port chosen for one run (the command line's --port): applied like any other, the remembered
// one left as it is, or not created at all.
TEST_F(StartUp, APortForThisRunIsAppliedButNotRemembered) {
  struct Case {
    const char* fileBefore;  // nullptr: no file
    int16_t port;
  };
  // Port 9 lies outside the menu's range but is still applied. The file keeps its earlier content,
  // or stays absent.
  for (const Case c : {Case{"2\r\n", 1}, Case{nullptr, 3}, Case{"1\r\n", 9}}) {
    SCOPED_TRACE(c.port);
    QFile::remove(CommPortFilePath(dir.path()));
    if (c.fileBefore) WriteFile(CommPortFilePath(dir.path()), c.fileBefore);
    // Each case uses a new model but the shared fakes, so serial.Port and link.port() reflect the
    // latest Form_Load.
    Form1Model model;
    Wire(model);
    model.portForThisRun = c.port;
    Form_Load(model);
    EXPECT_EQ(model.selectedPort, c.port);
    EXPECT_EQ(serial.Port, c.port);
    EXPECT_EQ(serial.BaudCode, 5);
    EXPECT_EQ(link.port(), c.port);
    EXPECT_EQ(QFile::exists(CommPortFilePath(dir.path())), c.fileBefore != nullptr);
    if (c.fileBefore) {
      EXPECT_EQ(ReadFile(CommPortFilePath(dir.path())), c.fileBefore);
    }
    EXPECT_TRUE(model.Timer1.isActive());
    EXPECT_TRUE(messages.isEmpty());
  }
}

TEST_F(StartUp, SetsTheFormsStartState) {
  // Each flag starts out opposite to its start value, so Form_Load has to set it.
  f.configMissing = f.configLoaded = f.writeVerifyPending = true;
  f.ErrorCountdown = f.OkCountdown = 0;
  f.mpuLoggingOn = true;
  f.mnuViewRecorder.checked = true;
  Form_Load(f);
  EXPECT_FALSE(f.configMissing);
  EXPECT_FALSE(f.configLoaded);
  EXPECT_FALSE(f.writeVerifyPending);
  EXPECT_FALSE(f.firstLayout);
  EXPECT_EQ(f.ErrorCountdown, 4);
  EXPECT_EQ(f.OkCountdown, 4);
  EXPECT_FALSE(f.mpuLoggingOn);
  EXPECT_EQ(f.chart.Strip1.HorizontalSpan(), 2000);
  // The caption must end in a dotted version made of three numbers.
  EXPECT_TRUE(f.caption.contains(QRegularExpression(QStringLiteral("^Kelmora Version \\d+\\.\\d+\\.\\d+$"))))
      << f.caption.toStdString();
  // The MPU log file lives in appDir.
  EXPECT_EQ(f.mpuFileName, dir.filePath("MPU_DATA00.CSV"));
  EXPECT_EQ(f.txt_filename_mpu_data.text, f.mpuFileName);
  EXPECT_TRUE(f.mnuViewParameters.checked);
  EXPECT_FALSE(f.mnuViewRecorder.checked);
  EXPECT_TRUE(f.frmParmSetup.visible);
  EXPECT_EQ(f.MSFlexGrid1.TextMatrix(0, 2), "Default");
}

TEST_F(StartUp, ChoosingCom3IsRememberedForTheNextStart) {
  Form_Load(f);
  mnuPortCom3_Click(f);
  EXPECT_EQ(f.selectedPort, 3);
  EXPECT_EQ(CheckedPorts(f), QStringList{"3"});
  EXPECT_EQ(ReadFile(CommPortFilePath(dir.path())), "3\r\n");
  EXPECT_EQ(link.port(), 3);
  EXPECT_EQ(serial.Port, 3);
  EXPECT_EQ(link.connects, 1);  // the port change does not reconnect
  EXPECT_TRUE(f.Timer1.isActive());

  // A second model wired to the same folder picks up the port chosen by the first.
  Form1Model next;
  Wire(next);
  Form_Load(next);
  EXPECT_EQ(next.selectedPort, 3);
  EXPECT_EQ(CheckedPorts(next), QStringList{"3"});
}

TEST_F(StartUp, EachPortMenuItemAppliesItsPort) {
  using Handler = void (*)(Form1Model&);
  // The handlers are listed in port order, so handlers[port - 1] applies that port.
  const Handler handlers[] = {mnuPortCom1_Click, mnuPortCom2_Click, mnuPortCom3_Click, mnuPortCom4_Click};
  for (int port = 1; port <= 4; ++port) {
    handlers[port - 1](f);
    EXPECT_EQ(CheckedPorts(f), QStringList{QString::number(port)});
    EXPECT_EQ(ReadFile(CommPortFilePath(dir.path())), QByteArray::number(port) + "\r\n");
  }
}

TEST_F(StartUp, AFileThatCannotBeWrittenIsReportedAndPollingGoesOn) {
  // With the folder missing, the file cannot be written: a single message is shown, polling
  // carries on, the port argument is left unchanged, and the serial port is not opened.
  f.commPortDir = dir.filePath("missing-folder");
  int16_t port = 2;
  ApplyCommPort(f, port);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_FALSE(messages[0].isEmpty());
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_EQ(port, 2);
  EXPECT_EQ(serial.opens, 0);
}

TEST_F(StartUp, UnloadDisconnectsButExitDoesNot) {
  Form_Load(f);
  f.mpuLoggingOn = true;
  QSignalSpy exits(&f, &Form1Model::exitProgram);
  // Exit emits exitProgram and stops MPU logging but leaves the link connected; only Form_Unload
  // disconnects.
  mnuFileExit_Click(f);
  EXPECT_EQ(exits.count(), 1);
  EXPECT_FALSE(f.mpuLoggingOn);
  EXPECT_EQ(link.disconnects, 0);

  f.mpuLoggingOn = true;
  Form_Unload(f);
  EXPECT_FALSE(f.mpuLoggingOn);
  EXPECT_EQ(link.disconnects, 1);
}

}  // namespace
