// What the command line says when it cannot get an answer: the first failure that explains it
// (the server cannot be started and why, the port cannot be opened), and files that are something
// else than they should be (a named pipe for "CommPort.txt" or "torvex1.cfg") never hang it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kelmora_runner.h"
#include "link_test_env.h"

namespace {

using clitest::KelmoraRun;

std::string Describe(const KelmoraRun& run) {
  return "exit " + std::to_string(run.status) + "\nstdout:\n" + run.out + "\nstderr:\n" + run.err;
}

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// A command may wait this long for an answer in these cases: the reason must come anyway.
const std::vector<std::string> kShortWait = {"--timeout", "3"};

std::vector<std::string> Identify(std::vector<std::string> extra) {
  std::vector<std::string> args{"identify"};
  args.insert(args.end(), kShortWait.begin(), kShortWait.end());
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

struct EntryCase {
  const char* name;
  void (*make)(const std::string& entry);
};

TEST(CliReasons, APortThatCannotBeOpenedIsNamedAsTheFailure) {
  linktest::LinkTestEnv env;
  const std::string entry = env.comDir() + "/COM5";
  const EntryCase cases[] = {
      {"null device", [](const std::string& e) { ASSERT_EQ(symlink("/dev/null", e.c_str()), 0); }},
      {"folder", [](const std::string& e) { ASSERT_EQ(mkdir(e.c_str(), 0700), 0); }},
      {"missing device", [](const std::string& e) { ASSERT_EQ(symlink("/dev/ttyNOSUCH7", e.c_str()), 0); }},
      {"loop", [](const std::string& e) { ASSERT_EQ(symlink("COM5", e.c_str()), 0); }},
      {"named pipe", [](const std::string& e) { ASSERT_EQ(mkfifo(e.c_str(), 0600), 0); }},
      {"plain file", [](const std::string& e) { clitest::WriteWholeFile(e, "not a port\n"); }},
  };
  for (const EntryCase& c : cases) {
    std::error_code ignored;
    std::filesystem::remove_all(entry, ignored);
    c.make(entry);
    const KelmoraRun run = clitest::RunKelmora(Identify({"--port", "COM5"}), env.root());
    EXPECT_EQ(run.status, 1) << c.name << "\n" << Describe(run);
    EXPECT_TRUE(Contains(run.err, "on COM5") && Contains(run.err, ": cannot open COM5")) << c.name << "\n"
                                                                                       << Describe(run);
  }
}

TEST(CliReasons, AMissingServerIsNamedAsTheFailure) {
  linktest::LinkTestEnv env;
  // The tool alone in a folder of its own: no torvex beside it.
  const std::string folder = env.root() + "/alone";
  std::filesystem::create_directories(folder);
  const std::string program = folder + "/kelmora";
  std::filesystem::copy_file(KELMORA_BINARY, program);
  const KelmoraRun run = clitest::RunKelmora(Identify({}), env.root(), clitest::kRunTimeoutMs, program);
  EXPECT_EQ(run.status, 1) << Describe(run);
  EXPECT_TRUE(Contains(run.err, "torvex could not be started: " + folder + "/torvex is missing")) << Describe(run);
  EXPECT_FALSE(Contains(run.err, "OCX Failure")) << Describe(run);
}

TEST(CliReasons, ARuntimeFolderOfAnotherUserIsNamedAsTheFailure) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to stand in for another user";
  linktest::LinkTestEnv env;
  const std::string planted = env.root() + "/planted";
  ASSERT_EQ(mkdir(planted.c_str(), 0777), 0);
  ASSERT_EQ(chmod(planted.c_str(), 0777), 0);
  ASSERT_EQ(chown(planted.c_str(), 54321, 54321), 0);
  const std::string ours = std::getenv("KELMORA_RUNTIME_DIR");
  setenv("KELMORA_RUNTIME_DIR", planted.c_str(), 1);
  const KelmoraRun run = clitest::RunKelmora(Identify({}), env.root());
  setenv("KELMORA_RUNTIME_DIR", ours.c_str(), 1);
  EXPECT_EQ(run.status, 1) << Describe(run);
  EXPECT_TRUE(Contains(run.err, "cannot use the runtime folder: " + planted + " belongs to user 54321"))
      << Describe(run);
  EXPECT_TRUE(std::filesystem::is_empty(planted));
}

// Named pipes in place of the remembered port and of the server's settings: neither is waited
// on; the port file is named with its reason and COM1 is used.
TEST(CliReasons, NamedPipesInPlaceOfTheSettingsFilesDoNotHang) {
  linktest::LinkTestEnv env;
  std::string error;
  ASSERT_TRUE(env.startSim(error, {"--model", "current"})) << error;
  ASSERT_EQ(mkfifo((env.root() + "/CommPort.txt").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((std::string(std::getenv("TORVEX_CONFIG_DIR")) + "/torvex1.cfg").c_str(), 0600), 0);
  const KelmoraRun run = clitest::RunKelmora({"identify"}, env.root(), 60000);
  EXPECT_EQ(run.status, 0) << Describe(run);
  EXPECT_TRUE(Contains(run.err, "CommPort.txt: it is a named pipe, not a regular file; using COM1")) << Describe(run);
}

}  // namespace
