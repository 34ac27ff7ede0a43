// The runtime folder under attack by another local user: planted, swapped, or left too wide.
#include "platform/message_window.h"
#include "platform/named_lock.h"
#include "platform/runtime.h"
#include "platform/shared_memory.h"

#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

using testing::makeForeign;
using testing::modeOf;
using testing::runChild;
using testing::waitChild;

constexpr size_t kSize = 33540;

using RuntimeFolderTest = testing::PrivateRuntime;

// Opens each of the three kinds of rendezvous points; true when any of them could be made.
bool anyRendezvousOpens() {
  bool created = false;
  return SharedMemory::openOrCreate("ModbusOCXMapObj", kSize, created) != nullptr ||
         NamedLock::open("OCXMsgLock") != nullptr || MessageWindow::create() != nullptr;
}

std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(RuntimeFolderTest, APlantedFolderOfAnotherUserIsRefusedWithItsReason) {
  if (!makeForeign(runtime_, 0777)) GTEST_SKIP() << "needs root to stand in for another user";
  EXPECT_FALSE(anyRendezvousOpens());
  EXPECT_EQ(runtimeDirProblem(), "cannot use the runtime folder: " + runtime_ +
                                     " belongs to user 54321, not to this user (" +
                                     std::to_string(geteuid()) +
                                     "); remove it or set KELMORA_RUNTIME_DIR to a folder of your own");
  EXPECT_EQ(modeOf(runtime_), 0777);
  EXPECT_TRUE(std::filesystem::is_empty(runtime_));  // nothing of ours went inside
}

TEST_F(RuntimeFolderTest, SymbolicLinksInPlaceOfTheFolderOrItsSubfoldersAreRefused) {
  const std::string elsewhere = root_ + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), runtime_.c_str()), 0);
  EXPECT_FALSE(anyRendezvousOpens());
  EXPECT_NE(runtimeDirProblem().find(runtime_ + " is a symbolic link"), std::string::npos);

  ASSERT_EQ(unlink(runtime_.c_str()), 0);
  ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
  for (const char* sub : {"shm", "locks", "windows"}) {
    ASSERT_EQ(symlink(elsewhere.c_str(), (runtime_ + "/" + sub).c_str()), 0);
  }
  EXPECT_FALSE(anyRendezvousOpens());
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(RuntimeFolderTest, OurOwnWideFoldersAreMadeOwnerOnly) {
  ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
  ASSERT_EQ(chmod(runtime_.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((runtime_ + "/locks").c_str(), 0700), 0);
  ASSERT_EQ(chmod((runtime_ + "/locks").c_str(), 0777), 0);
  EXPECT_EQ(runtimeDirProblem(), "");
  EXPECT_NE(NamedLock::open("OCXMsgLock"), nullptr);
  EXPECT_EQ(modeOf(runtime_), 0700);
  EXPECT_EQ(modeOf(runtime_ + "/locks"), 0700);
  EXPECT_EQ(modeOf(runtime_ + "/locks/OCXMsgLock"), 0600);
}

// While the region is opened again and again, a second process keeps swapping the region folder
// for a symbolic link to another folder holding a region file open to all. Every region we map
// must be our own: the other folder's file is never written, and no file of ours appears there.
TEST_F(RuntimeFolderTest, SwappingTheRegionFolderForALinkNeverRedirectsUs) {
  const std::string foreign = root_ + "/foreign";
  ASSERT_EQ(mkdir(foreign.c_str(), 0777), 0);
  const std::string bait = foreign + "/ModbusOCXMapObj";
  {
    std::ofstream file(bait, std::ios::binary);
    file << std::string(kSize, '\0');
  }
  ASSERT_EQ(chmod(bait.c_str(), 0666), 0);
  bool created = false;
  ASSERT_NE(SharedMemory::openOrCreate("Warm", kSize, created), nullptr);  // folders exist

  const std::string shm = runtime_ + "/shm";
  const std::string parked = runtime_ + "/shm.parked";
  const pid_t swapper = runChild([&] {
    for (;;) {
      if (rename(shm.c_str(), parked.c_str()) != 0) continue;
      symlink(foreign.c_str(), shm.c_str());
      unlink(shm.c_str());
      rename(parked.c_str(), shm.c_str());
    }
    return 0;
  });
  int mapped = 0;
  for (int i = 0; i < 2000; ++i) {
    auto region = SharedMemory::openOrCreate("ModbusOCXMapObj", kSize, created);
    if (!region) continue;
    ++mapped;
    std::memset(region->data(), 0xAA, kSize);
    SharedMemory::remove("ModbusOCXMapObj");
  }
  kill(swapper, SIGKILL);
  waitChild(swapper);

  EXPECT_EQ(fileBytes(bait), std::string(kSize, '\0'));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(foreign),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_GT(mapped, 0);
}

}  // namespace
}  // namespace platform
