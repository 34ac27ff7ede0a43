// torvex-screenshot FILE.png: the server window with live traffic, for the documentation. Runs
// the server in this process against two governor simulators (COM1, COM2), lets a client thread
// read, write and send transparent strings through it, then saves the window as a PNG.
#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <thread>

#include "server/conversation_view.h"
#include "server/core/modbus_library.h"
#include "server/main_frame.h"
#include "server/protocol/message_access.h"
#include "server/torvex_app.h"
#include "server_process.h"

namespace {

namespace code = torvex::protocol::code;
using torvex::protocol::MessageRecord;

MessageRecord dataRequest(uint16_t channel, uint16_t kind, uint32_t registerNumber,
                          uint16_t count) {
  MessageRecord m{};
  m.header.channel = channel;
  m.header.code = kind;
  m.data.node = 1;
  m.data.registerNumber = registerNumber;
  m.data.count = count;
  return m;
}

// Traffic as the setup tool would make it: identification, parameter reads, a write, a framed
// transparent read, and a request for a channel that does not exist.
void makeTraffic(std::atomic<bool>& done) {
  auto client = torvex::client::TorvexClient::open();
  MessageRecord reply{};
  if (client) {
    const auto transact = [&](const MessageRecord& request) {
      client->transact(request, reply, torvex::test::kReplyTimeoutMs);
    };
    transact(dataRequest(1, code::kRead, 40901, 5));
    transact(dataRequest(1, code::kRead, 40001, 10));
    MessageRecord write = dataRequest(1, code::kWrite, 40004, 1);
    write.data.values[0] = 35;
    transact(write);
    for (int i = 0; i < 3; ++i) transact(dataRequest(2, code::kRead, 40101, 8));
    MessageRecord framed{};
    framed.header.channel = 1;
    framed.header.code = code::kFramed;
    const uint8_t pdu[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x02};
    torvex::protocol::setRequestText(framed, pdu);
    transact(framed);
    transact(dataRequest(11, code::kRead, 40001, 1));
  }
  done = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: torvex-screenshot FILE.png\n");
    return 2;
  }
  QApplication application(argc, argv);
  testsupport::PrivateDirs dirs;
  auto com1 = torvex::test::startSimulator(1);
  auto com2 = torvex::test::startSimulator(2);
  if (!com1 || !com2) {
    std::fprintf(stderr, "torvex-screenshot: governor-sim did not start\n");
    return 1;
  }
  torvex::BrennixLibrary library;
  CTorvexApp app(library);
  if (app.initInstance(false) != CTorvexApp::Start::Running) return 1;
  app.mainFrame()->resize(640, 560);

  std::atomic<bool> done{false};
  std::thread client(makeTraffic, std::ref(done));
  if (!QTest::qWaitFor([&] { return done.load(); }, torvex::test::kStartTimeoutMs)) {
    std::fprintf(stderr, "torvex-screenshot: the traffic has not ended yet\n");
  }
  client.join();
  QTest::qWait(300);
  const bool saved = app.mainFrame()->grab().save(argv[1], "PNG");
  app.closeRequested();
  return saved ? 0 : 1;
}
