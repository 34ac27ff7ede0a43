// Functions 1 to 6, 15 and 16 through ConnectTCP against two Modbus TCP servers we did not
// write: libmodbus's (in a thread) and pymodbus's (a child process). Both hold the same data.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/libmodbus_tcp_server.h"
#include "support/tcp_client.h"

namespace tcp_test {
namespace {

using namespace std::chrono_literals;

// A running server of one kind, and the port it listens on.
class Peer {
 public:
  // Virtual so that destroying through unique_ptr<Peer> runs the derived destructor, which stops
  // the server.
  virtual ~Peer() = default;
  virtual uint16_t port() const = 0;
};

class LibmodbusPeer final : public Peer {
 public:
  uint16_t port() const override { return server_.port(); }

 private:
  // Lives and dies with the peer, so each test gets fresh data.
  LibmodbusTcpServer server_;
};

class PymodbusPeer final : public Peer {
 public:
  // Throws on failure, which fails the test that asked for the peer.
  PymodbusPeer() {
    std::string error;
    process_ = testsupport::ChildProcess::start({"/usr/bin/python3", PYMODBUS_TCP_SERVER}, error);
    if (!process_) throw std::runtime_error(error);
    // 60 s allows for a slow interpreter start on a loaded machine.
    const std::optional<std::string> ready = process_->readLine(60s);
    // rfind at position 0 tests only for the "ready " prefix.
    if (!ready || ready->rfind("ready ", 0) != 0) {
      throw std::runtime_error("the pymodbus server did not start: " +
                               ready.value_or("<no output>"));
    }
    // Skips the six characters of "ready "; "ready 5020" gives 5020.
    port_ = static_cast<uint16_t>(std::stoi(ready->substr(6)));
  }
  // Closing stdin asks the script to end; after 5 s wait kills it.
  ~PymodbusPeer() override {
    process_->closeStdin();
    process_->wait(5s);
  }
  uint16_t port() const override { return port_; }

 private:
  std::unique_ptr<testsupport::ChildProcess> process_;
  uint16_t port_ = 0;
};

enum class PeerKind { Libmodbus, Pymodbus };

// gtest uses this to print a parameter in failure messages.
void PrintTo(PeerKind kind, std::ostream* out) {
  *out << (kind == PeerKind::Libmodbus ? "libmodbus" : "pymodbus");
}

// Any kind other than Libmodbus gets the pymodbus server.
std::unique_ptr<Peer> startPeer(PeerKind kind) {
  if (kind == PeerKind::Libmodbus) return std::make_unique<LibmodbusPeer>();
  return std::make_unique<PymodbusPeer>();
}

struct Step {
  const char* what;
  bool write;
  uint8_t function;
  uint16_t startRegister;
  std::vector<uint32_t> values;    // written, or expected when read
  // Expected completion status; a read expecting a status other than MB_OK has its values left
  // unchecked.
  int32_t status = MB_OK;
};

// Reads of the known data, then writes checked by reading them back. Registers count from 1.
const std::vector<Step>& steps() {
  // The steps run in order, and each read-back depends on the writes before it. Holding register n
  // starts at 999 + n, so reading 4 to 6 after writing 4321 to register 5 gives 1003, 4321, 1005.
  // Reading 11 to 14 after writing 11 to 13 shows 14 still at 1013. Coil 2 set to 1 joins coils 1
  // and 4, which were already on. Reading 17 to 26 shows coil 26 unchanged. The last step reads
  // registers 100 and 101, past the 100 the other test reads, and expects status 2.
  static const std::vector<Step> table = {
      {"holding registers", false, 3, 1, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}},
      {"input registers", false, 4, 3, {2002, 2003, 2004}},
      {"coils", false, 1, 1, {1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
      {"discrete inputs", false, 2, 1, {0, 1, 0, 1, 0, 1, 0, 1, 0}},
      {"single register written", true, 6, 5, {4321}},
      {"single register read back", false, 3, 4, {1003, 4321, 1005}},
      {"registers written", true, 16, 11, {7, 8, 65535}},
      {"registers read back", false, 3, 11, {7, 8, 65535, 1013}},
      {"single coil written", true, 5, 2, {1}},
      {"single coil read back", false, 1, 1, {1, 1, 0, 1}},
      {"coils written", true, 15, 17, {1, 0, 1, 1, 0, 0, 1, 0, 1}},
      {"coils read back", false, 1, 17, {1, 0, 1, 1, 0, 0, 1, 0, 1, 0}},
      {"past the holding registers", false, 3, 100, {0, 0}, 2},
  };
  return table;
}

// The fixture has no state of its own; each test gets its peer kind from GetParam.
class TcpPeerTest : public testing::TestWithParam<PeerKind> {};

TEST_P(TcpPeerTest, ReadsAndWritesEveryFunction) {
  // Each test starts its own peer, so writes in one test never reach another.
  const std::unique_ptr<Peer> peer = startPeer(GetParam());
  TcpClient client(peer->port());
  ASSERT_GT(client.id(), 0);
  // Waits up to 5000 ms for the connection event before any request is sent.
  const auto connected = client.await(kConnectionMessage, 5000);
  ASSERT_TRUE(connected);
  EXPECT_EQ(connected->wParam, static_cast<uint32_t>(MB_EVENT_TCP_CONNECTED));

  for (const Step& step : steps()) {
    SCOPED_TRACE(step.what);
    const Outcome outcome =
        step.write ? client.write(step.function, step.startRegister, step.values)
                   : client.read(step.function, step.startRegister,
                                 static_cast<uint16_t>(step.values.size()));
    // ASSERT stops at the first failing step, so later read-backs do not add failures that follow
    // from it.
    ASSERT_EQ(outcome.started, MB_OK);
    ASSERT_TRUE(outcome.notified);
    EXPECT_EQ(outcome.status, step.status);
    if (!step.write && step.status == MB_OK) {
      EXPECT_EQ(std::vector<uint32_t>(outcome.values.begin(), outcome.values.end()), step.values);
    }
  }
}

TEST_P(TcpPeerTest, ReadsTheLargestBlockTheServerHolds) {
  const std::unique_ptr<Peer> peer = startPeer(GetParam());
  TcpClient client(peer->port());
  ASSERT_GT(client.id(), 0);
  // Function 3 from register 1 for 100 registers; they come back as 200 data bytes, the 200 in the
  // byte count below.
  const Outcome outcome = client.read(3, 1, 100);
  ASSERT_TRUE(outcome.notified);
  ASSERT_EQ(outcome.status, MB_OK);
  // values[i] is register i + 1, which holds 1000 + i.
  for (uint16_t i = 0; i < 100; ++i) EXPECT_EQ(outcome.values[i], 1000 + i) << i;
  // The conversation: 12 bytes sent, 9 + 200 received.
  EXPECT_EQ(outcome.lParam, 12U + 9U + 200U);
}

// Each test runs once per peer kind.
INSTANTIATE_TEST_SUITE_P(Peers, TcpPeerTest,
                         testing::Values(PeerKind::Libmodbus, PeerKind::Pymodbus),
                         [](const testing::TestParamInfo<PeerKind>& p) {
                           // Suffixes such as ReadsAndWritesEveryFunction/Libmodbus name the
                           // instances.
                           return p.param == PeerKind::Libmodbus ? "Libmodbus" : "Pymodbus";
                         });

}  // namespace
}  // namespace tcp_test
