// Reading files that may be something else than they should, and replacing files beside names
// another user may have planted.
#include "platform/file_read.h"
#include "platform/file_replace.h"

#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

using testing::modeOf;
using testing::runChild;
using testing::waitChild;

// The bound named "4 KiB" in the refusal text.
constexpr size_t kLimit = 4096;

class FileAccessTest : public testing::PrivateRuntime {
 protected:
  std::string path(const std::string& name) const { return root_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }

  std::string contents(const std::string& name) const {
    std::ifstream file(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      all.push_back(entry.path().filename().string());
    }
    std::sort(all.begin(), all.end());
    return all;
  }
};

TEST_F(FileAccessTest, OnlyRegularFilesWithinTheBoundAreRead) {
  write("small", "2\r\n");
  write("exact", std::string(kLimit, 'x'));
  write("over", std::string(kLimit + 1, 'x'));
  write("empty", "");
  {
    // The scope closes the empty file before truncate grows it.
    std::ofstream huge(path("huge"));
  }
  ASSERT_EQ(truncate(path("huge").c_str(), 1LL << 30), 0);  // 1 GiB, sparse
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink(path("small").c_str(), path("to-small").c_str()), 0);
  // A link whose target is a device, so the kind of the target, not the link, decides.
  ASSERT_EQ(symlink("/dev/zero", path("to-zero").c_str()), 0);

  struct Case {
    std::string file;
    std::string bytes;    // when read
    std::string problem;  // when refused
  };
  // An empty problem means the read succeeded. The missing file's problem is the system's error
  // text for a nonexistent path.
  const Case cases[] = {
      {path("small"), "2\r\n", ""},
      {path("exact"), std::string(kLimit, 'x'), ""},
      {path("empty"), "", ""},
      {path("to-small"), "2\r\n", ""},  // the user may keep the file elsewhere
      {path("over"), "", "it is larger than 4 KiB"},
      {path("huge"), "", "it is larger than 4 KiB"},
      {path("fifo"), "", "it is a named pipe, not a regular file"},
      {path("folder"), "", "it is a folder, not a regular file"},
      {"/dev/zero", "", "it is a device, not a regular file"},
      {path("to-zero"), "", "it is a device, not a regular file"},
      {"/dev/null", "", "it is a device, not a regular file"},
      {path("missing"), "", "No such file or directory"},
  };
  for (const Case& c : cases) {
    // A read that blocks would hold the child until the alarm ends it.
    const pid_t child = runChild([&] {
      // SIGALRM after 10 s ends a child stuck reading the fifo or a device, which then shows as a
      // nonzero wait status. Exit 0 means both fields matched.
      alarm(10);
      const FileRead read = readRegularFile(c.file, kLimit);
      return read.problem == c.problem && read.bytes == c.bytes ? 0 : 1;
    });
    EXPECT_EQ(waitChild(child), 0) << c.file;
  }
  // The flags separate a missing file from other refusals, and mark the size refusal even for the
  // sparse 1 GiB file.
  EXPECT_TRUE(readRegularFile(path("missing"), kLimit).missing);
  EXPECT_FALSE(readRegularFile(path("fifo"), kLimit).missing);
  EXPECT_TRUE(readRegularFile(path("huge"), kLimit).tooLarge);
}

TEST_F(FileAccessTest, ReplacingWritesTheWholeFileAndLeavesNothingElse) {
  // An empty return means success; a failure returns its reason text.
  EXPECT_EQ(replaceFile(path("torvex1.cfg"), "first"), "");
  EXPECT_EQ(contents("torvex1.cfg"), "first");
  ASSERT_EQ(chmod(path("torvex1.cfg").c_str(), 0640), 0);
  EXPECT_EQ(replaceFile(path("torvex1.cfg"), std::string(100000, 'y')), "");
  EXPECT_EQ(contents("torvex1.cfg"), std::string(100000, 'y'));
  EXPECT_EQ(modeOf(path("torvex1.cfg")), 0640);  // the replaced file's permissions stay
  // No temporary file is left beside the replaced one.
  EXPECT_EQ(names(), std::vector<std::string>{"torvex1.cfg"});
}

TEST_F(FileAccessTest, NewFilesTakeTheUmask) {
  // Umask 027 turns the 0666 a new file asks for into 0640. The previous mask is restored so later
  // tests are unaffected.
  const mode_t previous = umask(027);
  EXPECT_EQ(replaceFile(path("CommPort.txt"), "1\r\n"), "");
  umask(previous);
  EXPECT_EQ(modeOf(path("CommPort.txt")), 0640);
}

// Links planted under the temporary file's old fixed name or under the file's own name: neither
// link's target is written; the file itself becomes a regular file of ours.
TEST_F(FileAccessTest, PlantedLinksAreNeverFollowed) {
  write("victim", "precious");
  // A link planted under the name "torvex1.cfg.tmp", pointing at the victim.
  ASSERT_EQ(symlink(path("victim").c_str(), path("torvex1.cfg.tmp").c_str()), 0);
  EXPECT_EQ(replaceFile(path("torvex1.cfg"), "settings"), "");
  ASSERT_EQ(symlink(path("victim").c_str(), path("CommPort.txt").c_str()), 0);
  EXPECT_EQ(replaceFile(path("CommPort.txt"), "3\r\n"), "");

  EXPECT_EQ(contents("victim"), "precious");
  EXPECT_EQ(contents("torvex1.cfg"), "settings");
  struct stat info {};
  ASSERT_EQ(lstat(path("CommPort.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(contents("CommPort.txt"), "3\r\n");
  // The planted .tmp link is still there untouched, and the link at CommPort.txt has become a
  // regular file.
  EXPECT_EQ(names(), (std::vector<std::string>{"CommPort.txt", "torvex1.cfg", "torvex1.cfg.tmp", "victim"}));
}

TEST_F(FileAccessTest, AFailedReplaceSaysWhyAndKeepsThePreviousFile) {
  write("kept", "before");
  // Reasons are the system's error texts, except a path ending in '/', which has "no file name".
  EXPECT_EQ(replaceFile(path("no/such/folder/file"), "x"), "No such file or directory");
  ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
  EXPECT_EQ(replaceFile(path("folder"), "x"), "Is a directory");
  EXPECT_EQ(replaceFile(root_ + "/", "x"), "no file name");
  EXPECT_EQ(contents("kept"), "before");
  // Failed replaces leave no temporary files behind.
  EXPECT_EQ(names(), (std::vector<std::string>{"folder", "kept"}));
}

}  // namespace
}  // namespace platform
