// Port > Find Governor... in the window, offscreen, against the governor simulator on COM3 at
// 19200 baud, even parity: the scan runs behind its progress dialog, the port found becomes the
// remembered one and the governor is identified on it; Cancel stops the scan and changes nothing.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tool/app/find_governor.h"
#include "tool_chain.h"

namespace {

using linktest::waitUntil;

constexpr int kScanTimeoutMs = 120000;

class FindGovernorTest : public testing::Test, protected testsupport::ToolChain {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(env().root() + "/dev");
    ::setenv("KELMORA_DEV_DIR", (env().root() + "/dev").c_str(), 1);
    // COM1, the port the tool starts on, leads nowhere.
    std::filesystem::create_symlink(env().root() + "/no-such-device", env().comDir() + "/COM1");
  }
  void TearDown() override {
    closeApp();
    ::unsetenv("KELMORA_DEV_DIR");
  }
  // The simulator with `simArgs` (its port and line) and torvex, then the tool.
  void startTool(const std::vector<std::string>& simArgs) {
    std::string error;
    ASSERT_TRUE(startGovernor(error, simArgs)) << error;
    startApp();
  }
  QAction* findItem() { return app().window().findChild<QAction*>(QStringLiteral("mnuPortFindGovernor")); }
  static QString commPortFile() {
    QFile file(QStringLiteral("CommPort.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
  }
};

TEST_F(FindGovernorTest, SwitchesToThePortFoundAndIdentifiesTheGovernor) {
  ASSERT_NO_FATAL_FAILURE(startTool({"--port", "3", "--baud", "19200", "--parity", "even"}));
  ASSERT_NE(findItem(), nullptr);
  Form1Model& f = model();
  QSignalSpy ended(&f, &Form1Model::readAllEnded);
  findItem()->trigger();
  auto* dialog = app().window().findChild<QProgressDialog*>(QStringLiteral("dlgFindGovernor"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_TRUE(waitUntil([&] { return f.selectedPort == 3 && f.txtrd_model_num == QLatin1String("8400"); },
                        kScanTimeoutMs))
      << messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(commPortFile(), QStringLiteral("3\r\n"));
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Found TLV-8400 (key 840001223) on COM3"))) << messages.last().toStdString();
  EXPECT_TRUE(messages.last().contains(QStringLiteral("19200 8E1 RTU"))) << messages.last().toStdString();
}

TEST_F(FindGovernorTest, CancelStopsTheScanAndKeepsThePort) {
  ASSERT_NO_FATAL_FAILURE(startTool({"--port", "3", "--baud", "115200", "--parity", "odd", "--framing", "ascii"}));
  Form1Model& f = model();
  findItem()->trigger();
  auto* dialog = app().window().findChild<QProgressDialog*>(QStringLiteral("dlgFindGovernor"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(waitUntil([&] { return dialog->value() > 0; }, kScanTimeoutMs));
  auto* cancel = dialog->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  ASSERT_TRUE(waitUntil([&] { return app().window().findChild<FindGovernor*>() == nullptr; }, kScanTimeoutMs));
  EXPECT_EQ(f.selectedPort, 1);
  EXPECT_EQ(commPortFile(), QStringLiteral("1\r\n"));
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_TRUE(messages.filter(QStringLiteral("Found")).isEmpty());
}

}  // namespace
