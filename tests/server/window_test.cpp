// The server window offscreen, driven by real client messages and library notifications (the
// library itself scripted): counters and last reply as traffic flows, the conversation view,
// the show/hide/close commands, the single instance, the counter reset and the dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "fake_library.h"
#include "private_dirs.h"
#include "server/client/torvex_client.h"
#include "server/conversation_view.h"
#include "server/core/channel_table.h"
#include "server/main_frame.h"
#include "server/port_settings_dlg.h"
#include "server/torvex_app.h"
#include "server/torvex_view.h"

namespace torvex {
namespace {

namespace code = protocol::code;
using protocol::MessageRecord;

// Upper bound for each qWaitFor; the event loop keeps running while it waits.
constexpr int kWaitMs = 10000;

// A read of two registers from 40001 at node 1.
MessageRecord readRequest(uint16_t channel) {
  MessageRecord m{};
  m.header.channel = channel;
  m.header.code = code::kRead;
  m.data.node = 1;
  m.data.registerNumber = 40001;
  m.data.count = 2;
  return m;
}

// Only the code is set, so the command goes out on channel 0.
MessageRecord command(uint16_t value) {
  MessageRecord m{};
  m.header.code = value;
  return m;
}

class WindowTest : public ::testing::Test {
 protected:
  // The server runs inside this test process. The client is opened only after initInstance reports
  // Running, and the test stops if either step fails.
  void SetUp() override {
    ASSERT_EQ(app.initInstance(hidden()), CTorvexApp::Start::Running);
    client = client::TorvexClient::open();
    ASSERT_TRUE(client);
  }
  virtual bool hidden() const { return false; }

  // Rows are indexed by channel number; the tests use rows 0, 1, 3 and 10.
  ChannelRow row(int channel) { return channelTable(*app.server()).at(static_cast<size_t>(channel)); }

  // The library ends the transaction of `channel`: the conversation `entries` lie at the start of
  // its ring.
  void libraryNotifies(int channel, const std::vector<uint16_t>& entries = {}) {
    // The entries are copied into the ring before the notification is posted. The count in the
    // last argument tells the server how many entries to read, e.g. channel 1 with four entries
    // posts kResponseMessageBase + 1 with 4.
    std::copy(entries.begin(), entries.end(), library.debugRing.begin());
    library.finishTransaction();
    platform::postMessage(app.mainWindowHandle(), kResponseMessageBase + channel, 0,
                          static_cast<uint32_t>(entries.size()));
  }

  // Polls with a zero time-out inside qWaitFor rather than blocking in receive. The server in this
  // process needs the event loop running to send the reply.
  bool replyArrives(MessageRecord& reply) {
    return QTest::qWaitFor([&] { return client->receive(reply, 0) == client::Status::Ok; }, kWaitMs);
  }

  testsupport::PrivateDirs dirs;
  test::FakeLibrary library;
  CTorvexApp app{library};
  std::unique_ptr<client::TorvexClient> client;
};

TEST_F(WindowTest, CountersAndLastReplyChangeAsTrafficFlows) {
  CMainFrame* frame = app.mainFrame();
  ASSERT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->windowTitle(), "MODBUS OCX Server Application");
  const QImage before = frame->view()->grab().toImage();
  EXPECT_EQ(row(1).sent, "0");
  EXPECT_TRUE(row(1).time.empty());

  ASSERT_EQ(client->send(readRequest(1)), client::Status::Ok);
  // Waiting for the library's poll shows the request got through before the counters are read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return library.count("poll") == 1; }, kWaitMs));
  EXPECT_EQ(row(1).sent, "1");
  EXPECT_EQ(row(1).received, "0");

  // The two entries with 256 added appear on the "<" line, and the plain ones on the ">" line.
  libraryNotifies(1, {0x01, 0x03, 256 + 0x01, 256 + 0x03});
  MessageRecord reply;
  ASSERT_TRUE(replyArrives(reply));
  EXPECT_EQ(reply.header.code, code::kReadDone);
  const ChannelRow com1 = row(1);
  EXPECT_EQ(com1.received, "1");
  EXPECT_EQ(com1.time.size(), 8u);  // HH:MM:SS
  // The client column names the client's window handle.
  EXPECT_EQ(com1.client, "To: " + std::to_string(client->window()));
  EXPECT_TRUE(row(2).time.empty());

  const auto lines = frame->conversationView()->lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 5), "COM1 ");
  EXPECT_NE(lines[0].find("> 01 03"), std::string::npos);
  EXPECT_NE(lines[1].find("< 01 03"), std::string::npos);

  EXPECT_TRUE(QTest::qWaitFor([&] { return frame->view()->grab().toImage() != before; }, kWaitMs));
}

// When the library refuses to start the transaction, the client still gets kReadFailed. The row
// gets a time but no send count.
TEST_F(WindowTest, RefusedRequestShowsAReplyTimeButNoSend) {
  library.startResult = MB_ERR_FUNCTION;
  ASSERT_EQ(client->send(readRequest(3)), client::Status::Ok);
  MessageRecord reply;
  ASSERT_TRUE(replyArrives(reply));
  EXPECT_EQ(reply.header.code, code::kReadFailed);
  EXPECT_EQ(row(3).sent, "0");
  EXPECT_FALSE(row(3).time.empty());
}

TEST_F(WindowTest, ResetCountersClearsTheSerialRowsOnly) {
  // Notifications arrive for channels 0, 1 and 10 without any request. The wait is on channel 10,
  // the last one posted.
  for (int channel : {0, 1, 10}) libraryNotifies(channel);
  ASSERT_TRUE(QTest::qWaitFor([&] { return row(10).received == "1"; }, kWaitMs));
  app.mainFrame()->resetCounters();
  // Rows 0 and 10 keep their counts; only the serial row 1 is zeroed.
  EXPECT_EQ(row(0).received, "1");
  EXPECT_EQ(row(10).received, "1");
  EXPECT_EQ(row(1).received, "0");
}

TEST_F(WindowTest, SecondInstanceLeavesTheRegionUnchanged) {
  const std::vector<uint8_t> before(client->region().bytes(),
                                    client->region().bytes() + sizeof(protocol::Region));
  // A second instance in the same folders must see the running server, leave the region's bytes
  // untouched and write no settings file.
  CTorvexApp second(library);
  EXPECT_EQ(second.initInstance(false), CTorvexApp::Start::OtherServerRunning);
  const std::vector<uint8_t> after(client->region().bytes(),
                                   client->region().bytes() + sizeof(protocol::Region));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(std::filesystem::exists(dirs.settingsFile()));
}

class HiddenWindowTest : public WindowTest {
  bool hidden() const override { return true; }
};

TEST_F(HiddenWindowTest, ShowHideAndCloseCommands) {
  CMainFrame* frame = app.mainFrame();
  EXPECT_FALSE(frame->isVisible());
  ASSERT_EQ(client->send(command(code::kShowServer)), client::Status::Ok);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isVisible(); }, kWaitMs));
  // A second show while the window is already visible is harmless; the hide that follows still
  // takes effect.
  ASSERT_EQ(client->send(command(code::kShowServer)), client::Status::Ok);
  ASSERT_EQ(client->send(command(code::kHideServer)), client::Status::Ok);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, kWaitMs));

  QSignalSpy finished(&app, &CTorvexApp::finished);
  ASSERT_EQ(client->send(command(code::kCloseServer)), client::Status::Ok);
  // The close ends the application exactly once and stores the 250-byte settings file.
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, kWaitMs));
  EXPECT_EQ(std::filesystem::file_size(dirs.settingsFile()), 250u);
}

TEST(PortSettingsDlg, ControlsFollowTheWorkingCopies) {
  std::array<ChannelConfig, kSerialPorts> ports;
  ports.fill(defaultChannelConfig());
  // COM1 holds 38400, which the dialog shows as 19200. COM2 is set to ASCII to check that the
  // controls change with the port.
  ports[0].serial.baudRate = 38400;
  ports[0].serial.ctsFlow = 1;
  ports[1].isRtu = 0;
  CPortSettingsDlg dialog(ports);
  EXPECT_EQ(dialog.windowTitle(), "COM Port Settings");
  EXPECT_EQ(dialog.portList()->currentText(), "COM1");
  EXPECT_EQ(dialog.baudList()->currentText(), "19200");
  EXPECT_EQ(dialog.parityList()->currentText(), "none");
  EXPECT_EQ(dialog.protocolList()->currentText(), "RTU");
  EXPECT_EQ(dialog.timeoutEdit()->text(), "1000");
  EXPECT_TRUE(dialog.rtsCtsButton()->isChecked());
  EXPECT_FALSE(dialog.dtrDsrButton()->isChecked());

  // The 600 picked on COM1 must survive the switch to COM2 and back.
  dialog.baudList()->setCurrentIndex(1);  // 600 on COM1
  dialog.portList()->setCurrentIndex(1);  // COM2
  EXPECT_EQ(dialog.protocolList()->currentText(), "ASCII");
  EXPECT_FALSE(dialog.rtsCtsButton()->isChecked());
  dialog.portList()->setCurrentIndex(0);
  EXPECT_EQ(dialog.baudList()->currentText(), "600");

  dialog.dtrDsrButton()->click();  // one radio group
  EXPECT_TRUE(dialog.dtrDsrButton()->isChecked());
  EXPECT_FALSE(dialog.rtsCtsButton()->isChecked());

  dialog.timeoutEdit()->setText("20");  // the library refuses time-outs below 50 ms
  EXPECT_FALSE(dialog.okButton()->isEnabled());
  dialog.timeoutEdit()->setText("300");
  EXPECT_TRUE(dialog.okButton()->isEnabled());
  // accept stores the controls into COM1's working copy: 600 baud, DTR/DSR flow instead of
  // RTS/CTS, and 300 ms.
  dialog.accept();
  EXPECT_EQ(dialog.ports()[0].serial.baudRate, 600u);
  EXPECT_EQ(dialog.ports()[0].serial.ctsFlow, 0u);
  EXPECT_EQ(dialog.ports()[0].serial.dsrFlow, 1u);
  EXPECT_EQ(dialog.ports()[0].timeoutMs, 300);
}

}  // namespace
}  // namespace torvex
