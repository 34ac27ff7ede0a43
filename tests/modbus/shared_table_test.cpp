// Two processes that load the library share one connection table: ids are unique across them,
// a record of the other process is not a valid id here, a dead owner's record is reclaimed and
// a process that ends gives its records back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "brennix/brennix.h"
#include "core/shared_table.h"
#include "platform/shared_memory.h"
#include "support/response_window.h"

namespace brennix_test {
namespace {

// The helper process, driven through its standard input and output.
class PeerProcess {
 public:
  PeerProcess() {
    int toPeer[2];
    int fromPeer[2];
    if (pipe(toPeer) != 0 || pipe(fromPeer) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toPeer[0], STDIN_FILENO);
      dup2(fromPeer[1], STDOUT_FILENO);
      close(toPeer[1]);
      close(fromPeer[0]);
      execl(BRENNIX_TABLE_PEER, BRENNIX_TABLE_PEER, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toPeer[0]);
    close(fromPeer[1]);
    input_ = toPeer[1];
    output_ = fdopen(fromPeer[0], "r");
  }

  ~PeerProcess() {
    if (pid_ > 0) endNormally();
  }

  std::string ask(const std::string& command) {
    const std::string line = command + "\n";
    if (write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    char answer[64] = "";
    if (fgets(answer, sizeof answer, output_) == nullptr) return "";
    std::string text(answer);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // Closes the peer's input so that it ends normally; returns its exit status.
  int endNormally() {
    close(input_);
    input_ = -1;
    return finish();
  }

  void killHard() {
    kill(pid_, SIGKILL);
    finish();
  }

  pid_t pid() const { return pid_; }

 private:
  int finish() {
    int status = -1;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (input_ >= 0) close(input_);
    if (output_ != nullptr) fclose(output_);
    input_ = -1;
    output_ = nullptr;
    return status;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
};

class SharedTableTest : public testing::Test {
 protected:
  SharedTableTest() {
    for (int com = 1; com <= 4; ++com) ports_.push_back(std::make_unique<PtyPort>(com));
  }
  void TearDown() override {
    for (int32_t id = 1; id <= MB_CONNECTIONS; ++id) CloseConnection(id);
  }

  int32_t connect(int32_t com) {
    const SerialSettings settings = settings9600();
    return ConnectRTU(com, 1000, &settings);
  }

  std::vector<std::unique_ptr<PtyPort>> ports_;
};

TEST_F(SharedTableTest, IdsAreHandedOutAcrossProcesses) {
  PeerProcess peer;
  ASSERT_EQ(connect(1), 1);
  ASSERT_EQ(peer.ask("connect 2"), "2");
  ASSERT_EQ(connect(3), 3);

  // The other process's record is not an id of this one, and the other way round.
  const ModbusRequest request{1, 3, 1, 1};
  EXPECT_EQ(PollMODBUS(2, &request), MB_ERR_INVALID_ID);
  EXPECT_EQ(HookRspNotification(2, 0, 0, 0), MB_ERR_INVALID_ID);
  EXPECT_EQ(CloseConnection(2), MB_ERR_INVALID_ID);
  EXPECT_EQ(peer.ask("close 1"), "256");

  EXPECT_EQ(peer.ask("close 2"), "0");
  EXPECT_EQ(connect(4), 2);
}

TEST_F(SharedTableTest, RecordsOfADeadProcessAreReclaimed) {
  PeerProcess peer;
  ASSERT_EQ(peer.ask("connect 1"), "1");
  ASSERT_EQ(peer.ask("connect 2"), "2");
  ASSERT_EQ(connect(3), 3);
  peer.killHard();
  EXPECT_EQ(connect(4), 1);
  EXPECT_EQ(connect(1), 2);
}

TEST_F(SharedTableTest, AProcessThatEndsDetachesAndGivesItsRecordsBack) {
  ASSERT_EQ(connect(1), 1);  // attaches this process
  bool created = true;
  const auto memory = platform::SharedMemory::openOrCreate(
      brennix::kTableName, sizeof(brennix::SharedTable), created);
  ASSERT_TRUE(memory);
  EXPECT_FALSE(created);
  const auto& table = *static_cast<const brennix::SharedTable*>(memory->data());
  // Processes killed by earlier tests never detached: count from what is there now.
  const uint32_t attached = table.attachCount.load();
  EXPECT_GE(attached, 1U);

  PeerProcess peer;
  ASSERT_EQ(peer.ask("connect 2"), "2");
  EXPECT_EQ(table.attachCount.load(), attached + 1);
  EXPECT_EQ(table.records[1].inUse.load(), 1U);
  EXPECT_EQ(table.records[1].ownerPid.load(), peer.pid());

  const int status = peer.endNormally();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(table.attachCount.load(), attached);
  EXPECT_EQ(table.records[1].inUse.load(), 0U);
  EXPECT_EQ(table.records[0].inUse.load(), 1U);
}

TEST_F(SharedTableTest, AForkedChildLeavesTheParentsConnectionsAlone) {
  ResponseWindow window;
  const int32_t id = connect(1);
  ASSERT_EQ(id, 1);
  HookRspNotification(id, window.handle(), kResponseMessage, 0);
  bool created = true;
  const auto memory = platform::SharedMemory::openOrCreate(
      brennix::kTableName, sizeof(brennix::SharedTable), created);
  ASSERT_TRUE(memory);
  const auto& table = *static_cast<const brennix::SharedTable*>(memory->data());
  const uint32_t attached = table.attachCount.load();

  const pid_t child = fork();
  if (child == 0) {
    // Not the child's connection; then a normal exit, which unloads the library.
    std::exit(CloseConnection(id) == MB_ERR_INVALID_ID ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(table.attachCount.load(), attached);
  EXPECT_EQ(table.records[0].inUse.load(), 1U);
  const ModbusRequest request{1, 3, 1, 1};
  ASSERT_EQ(PollMODBUS(id, &request), MB_OK);
  EXPECT_TRUE(window.wait().has_value());  // the worker still serves the parent
}

}  // namespace
}  // namespace brennix_test
