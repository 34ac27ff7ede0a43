/*
 * Tests SharedMemory::openOrCreate and remove in the fixture's private runtime folder. The first
 * opener of a name creates a zero-filled region and sets created, later openers join it, and a
 * region no process still holds is created afresh. Child processes from runChild, kept in step
 * through StepPipe, show that bytes are shared across processes and that racing openers agree on
 * one creator.
 */
#include "platform/shared_memory.h"

#include "test_support.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

using testing::PrivateRuntime;
using testing::runChild;
using testing::StepPipe;
using testing::waitChild;

constexpr int kPatientMs = 10000;
constexpr size_t kSize = 33540;

using SharedMemoryTest = PrivateRuntime;

// True when every byte of the mapped size is zero, which tells a fresh region from one that was
// joined.
bool allZero(const SharedMemory& region) {
  const auto* bytes = static_cast<const unsigned char*>(region.data());
  return std::all_of(bytes, bytes + region.size(), [](unsigned char b) { return b == 0; });
}

TEST_F(SharedMemoryTest, FirstOpenCreatesZeroFilledOthersJoin) {
  bool created = false;
  auto first = SharedMemory::openOrCreate("ModbusOCXMapObj", kSize, created);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(created);
  EXPECT_EQ(first->size(), kSize);
  EXPECT_TRUE(allZero(*first));

  // Marks the last byte so the second open can show it joined this region rather than a new one.
  static_cast<unsigned char*>(first->data())[kSize - 1] = 0x5A;
  auto second = SharedMemory::openOrCreate("ModbusOCXMapObj", kSize, created);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(created);
  EXPECT_EQ(static_cast<unsigned char*>(second->data())[kSize - 1], 0x5A);
}

TEST_F(SharedMemoryTest, TwoProcessesSeeTheSameBytes) {
  bool created = false;
  auto region = SharedMemory::openOrCreate("Shared", kSize, created);
  ASSERT_NE(region, nullptr);
  const pid_t child = runChild([] {
    bool childCreated = true;
    auto view = SharedMemory::openOrCreate("Shared", kSize, childCreated);
    // childCreated starts true, so only an explicit false from the call counts as joining the
    // parent's live region.
    if (!view || childCreated) return 1;
    // 15 bytes include the terminating NUL that EXPECT_STREQ in the parent needs.
    std::memcpy(view->data(), "from the child", 15);
    return 0;
  });
  ASSERT_EQ(waitChild(child), 0);
  EXPECT_STREQ(static_cast<const char*>(region->data()), "from the child");
}

TEST_F(SharedMemoryTest, RegionNobodyHoldsStartsAfresh) {
  // Written by a process that is then killed: nobody holds the region any more.
  StepPipe ready;
  const pid_t child = runChild([&] {
    bool created = false;
    auto view = SharedMemory::openOrCreate("Orphan", kSize, created);
    if (!view) return 1;
    std::memset(view->data(), 0xEE, kSize);
    ready.send();
    // pause keeps the child holding the region until it is killed, so it never ends normally.
    pause();
    return 0;
  });
  // The child sends only after its memset, so the region is full of 0xEE before the kill.
  ASSERT_EQ(ready.receive(kPatientMs), '.');
  kill(child, SIGKILL);
  ASSERT_EQ(waitChild(child), -SIGKILL);

  bool created = false;
  auto region = SharedMemory::openOrCreate("Orphan", kSize, created);
  ASSERT_NE(region, nullptr);
  // created and all-zero together show the dead writer's bytes were not kept.
  EXPECT_TRUE(created);
  EXPECT_TRUE(allZero(*region));
}

TEST_F(SharedMemoryTest, RegionLivesWhileAnyProcessHoldsIt) {
  bool created = false;
  auto holder = SharedMemory::openOrCreate("Held", kSize, created);
  ASSERT_NE(holder, nullptr);
  auto other = SharedMemory::openOrCreate("Held", kSize, created);
  ASSERT_NE(other, nullptr);
  static_cast<char*>(other->data())[0] = 'x';
  // Dropping one handle while another in this process still maps the region must keep its
  // contents.
  holder.reset();
  auto again = SharedMemory::openOrCreate("Held", kSize, created);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(created);
  EXPECT_EQ(static_cast<char*>(again->data())[0], 'x');
}

TEST_F(SharedMemoryTest, RacingOpenersShareOneFullSizedRegion) {
  constexpr int kProcesses = 8;
  StepPipe go;
  StepPipe reports;
  StepPipe finish;
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    children.push_back(runChild([&, i] {
      // Every child blocks until the parent sends 'g', so the opens start close together; exit
      // code 2 marks a child that never got it.
      if (go.receive(kPatientMs) != 'g') return 2;
      bool created = false;
      auto view = SharedMemory::openOrCreate("Race", kSize, created);
      if (!view || view->size() != kSize) return 1;
      // Each child writes a distinct value at its own offset from the end, e.g. child 0 writes 1
      // at kSize-1 and child 7 writes 8 at kSize-8, so all eight must land in one region.
      static_cast<unsigned char*>(view->data())[kSize - 1 - i] = static_cast<unsigned char>(i + 1);
      reports.send(created ? 'c' : 'j');
      finish.receive(kPatientMs);  // hold the region until the parent has looked
      return 0;
    }));
  }
  for (int i = 0; i < kProcesses; ++i) go.send('g');
  int creators = 0;
  for (int i = 0; i < kProcesses; ++i) {
    const char report = reports.receive(kPatientMs);
    ASSERT_NE(report, '\0');
    if (report == 'c') ++creators;
  }
  // Exactly one racer may report creating; two would mean a region was made twice and some writes
  // landed in a lost copy.
  EXPECT_EQ(creators, 1);

  bool created = true;
  auto region = SharedMemory::openOrCreate("Race", kSize, created);
  ASSERT_NE(region, nullptr);
  EXPECT_FALSE(created);
  const auto* bytes = static_cast<const unsigned char*>(region->data());
  for (int i = 0; i < kProcesses; ++i) EXPECT_EQ(bytes[kSize - 1 - i], i + 1) << i;
  for (int i = 0; i < kProcesses; ++i) finish.send();
  for (const pid_t child : children) EXPECT_EQ(waitChild(child), 0);
}

TEST_F(SharedMemoryTest, FilesAreOwnerOnly) {
  bool created = false;
  auto region = SharedMemory::openOrCreate("Private", 64, created);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(testing::modeOf(runtime_), 0700);
  EXPECT_EQ(testing::modeOf(runtime_ + "/shm"), 0700);
  EXPECT_EQ(testing::modeOf(runtime_ + "/shm/Private"), 0600);
}

TEST_F(SharedMemoryTest, LiveRegionTooSmallForTheCallerIsRefused) {
  bool created = false;
  auto small = SharedMemory::openOrCreate("Sized", 100, created);
  ASSERT_NE(small, nullptr);
  // Asking for more than the live region's 100 bytes fails and leaves created false, while asking
  // for less succeeds with size() reporting 50.
  EXPECT_EQ(SharedMemory::openOrCreate("Sized", 200, created), nullptr);
  EXPECT_FALSE(created);
  auto smaller = SharedMemory::openOrCreate("Sized", 50, created);
  ASSERT_NE(smaller, nullptr);
  EXPECT_EQ(smaller->size(), 50u);
}

TEST_F(SharedMemoryTest, UnusableNamesAndSizesAreRefused) {
  // Refused are an empty name, a name with a slash, one with a leading dot and one of 300
  // characters; created must end false for each.
  const std::string names[] = {"", "a/b", "../escape", ".hidden", std::string(300, 'n')};
  for (const std::string& name : names) {
    bool created = true;
    EXPECT_EQ(SharedMemory::openOrCreate(name, 16, created), nullptr) << name;
    EXPECT_FALSE(created);
  }
  bool created = true;
  EXPECT_EQ(SharedMemory::openOrCreate("Empty", 0, created), nullptr);
}

TEST_F(SharedMemoryTest, RemoveLeavesHoldersAloneAndNextOpenIsFresh) {
  bool created = false;
  auto old = SharedMemory::openOrCreate("Removed", 32, created);
  ASSERT_NE(old, nullptr);
  static_cast<char*>(old->data())[0] = 'o';
  // After remove, the next open of the name creates a new zeroed region, while old still reads its
  // 'o'.
  SharedMemory::remove("Removed");
  auto fresh = SharedMemory::openOrCreate("Removed", 32, created);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(created);
  EXPECT_TRUE(allZero(*fresh));
  EXPECT_EQ(static_cast<char*>(old->data())[0], 'o');
}

}  // namespace
}  // namespace platform
