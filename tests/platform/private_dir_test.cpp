/*
 * Checks how ensurePrivateDir and openPrivateSubdir treat a path. Missing folders and their
 * missing parents are made mode 0700, and this user's folders that are too wide are narrowed.
 * Anything else at the path is refused with a message naming it. Each test builds under root_,
 * which comes from the PrivateRuntime fixture.
 */
#include "platform/private_dir.h"

#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace platform {
namespace {

using testing::makeForeign;
using testing::modeOf;

using PrivateDirTest = testing::PrivateRuntime;

TEST_F(PrivateDirTest, MissingFoldersAreMadeOwnerOnlyWithTheirParents) {
  const std::string nested = root_ + "/a/b/c";
  ASSERT_TRUE(ensurePrivateDir(nested));
  EXPECT_EQ(modeOf(root_ + "/a"), 0700);
  EXPECT_EQ(modeOf(root_ + "/a/b"), 0700);
  EXPECT_EQ(modeOf(nested), 0700);
  EXPECT_TRUE(ensurePrivateDir(nested));  // existing is fine
  // A trailing slash names the same folder and must succeed too.
  EXPECT_TRUE(ensurePrivateDir(nested + "/"));
  EXPECT_EQ(modeOf(root_), 0700);  // an existing parent is left as it is (mkdtemp made it 0700)
}

TEST_F(PrivateDirTest, OurWideFoldersAreTightened) {
  const std::string wide = root_ + "/wide";
  // mkdir's mode is narrowed by the umask, so only the chmod that follows makes the folder truly
  // 0777.
  ASSERT_EQ(mkdir(wide.c_str(), 0755), 0);
  ASSERT_EQ(chmod(wide.c_str(), 0777), 0);
  ASSERT_TRUE(ensurePrivateDir(wide));
  EXPECT_EQ(modeOf(wide), 0700);

  PrivateDir parent = openPrivateDir(wide);
  ASSERT_TRUE(parent.valid());
  ASSERT_EQ(mkdir((wide + "/sub").c_str(), 0700), 0);
  // 01777 adds the sticky bit, and the expected 0700 afterwards shows that tightening through the
  // parent's descriptor clears it as well.
  ASSERT_EQ(chmod((wide + "/sub").c_str(), 01777), 0);
  EXPECT_TRUE(openPrivateSubdir(parent.fd.get(), wide, "sub").valid());
  EXPECT_EQ(modeOf(wide + "/sub"), 0700);
}

TEST_F(PrivateDirTest, WhatIsNoFolderOfOursIsRefusedAndNamed) {
  std::ofstream(root_ + "/file") << "x";
  ASSERT_TRUE(ensurePrivateDir(root_ + "/target"));
  ASSERT_EQ(symlink((root_ + "/target").c_str(), (root_ + "/link").c_str()), 0);
  ASSERT_EQ(symlink((root_ + "/nowhere").c_str(), (root_ + "/dangling").c_str()), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {root_ + "/file", root_ + "/file is not a folder"},
      // A planted symlink could redirect what we make inside.
      {root_ + "/link", root_ + "/link is a symbolic link, not a folder"},
      {root_ + "/dangling", root_ + "/dangling is a symbolic link, not a folder"},
      {root_ + "/file/below", root_ + "/file/below cannot be created: " + root_ +
                                  "/file cannot be opened: Not a directory"},
      {"", "\"\" is no folder name"},
  };
  // Each refusal must return false and set error to exactly the listed text.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ensurePrivateDir(c.path, &error)) << c.path;
    EXPECT_EQ(error, c.reason);
  }
  // The link pointed at target, yet target keeps its mode, so refusing the link leaves what it
  // points at untouched.
  EXPECT_EQ(modeOf(root_ + "/target"), 0700);
}

TEST_F(PrivateDirTest, AnotherUsersFolderIsRefusedAndLeftAsItIs) {
  const std::string planted = root_ + "/planted";
  // makeForeign returns false when this process cannot give the folder another owner, so the test
  // is skipped rather than failed.
  if (!makeForeign(planted, 0777)) GTEST_SKIP() << "needs root to stand in for another user";
  std::string error;
  EXPECT_FALSE(ensurePrivateDir(planted, &error));
  EXPECT_EQ(error, planted + " belongs to user 54321, not to this user (" +
                       std::to_string(geteuid()) + ")");
  // Refusal leaves the other user's folder at its 0777 mode.
  EXPECT_EQ(modeOf(planted), 0777);
}

}  // namespace
}  // namespace platform
