// The kelmora program's commands through the whole chain: the program without a display, the torvex
// it starts, brennix, a pseudo-terminal and the governor simulator on COM1, in private folders.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "brennix/brennix.h"
#include "child_process.h"
#include "kelmora_runner.h"
#include "link_test_env.h"
#include "poll_until.h"
#include "sim_process.h"

namespace {

using clitest::KelmoraRun;
using clitest::ReadWholeFile;
using clitest::WriteWholeFile;

std::string Describe(const KelmoraRun& run) {
  return "exit " + std::to_string(run.status) + "\nstdout:\n" + run.out + "\nstderr:\n" + run.err;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

class CliChain : public testing::Test {
 protected:
  void startSim(const std::string& model) {
    std::string error;
    ASSERT_TRUE(env.startSim(error, {"--model", model})) << error;
  }
  KelmoraRun kelmora(const std::vector<std::string>& args) { return clitest::RunKelmora(args, env.root()); }
  std::string path(const std::string& name) const { return env.root() + "/" + name; }

  void simCommand(const std::string& line) {
    const std::string answer = env.simCommand(line);
    ASSERT_EQ(answer.rfind("ok", 0), 0u) << line << ": " << answer;
  }
  std::vector<int16_t> simRegisters(int first, int count) {
    std::vector<int16_t> values = env.sim().registers<int16_t>(first, count);
    EXPECT_EQ(values.size(), static_cast<size_t>(count));
    return values;
  }

  linktest::LinkTestEnv env;
};

// --- identify ------------------------------------------------------------------------------

struct IdentifyCase {
  const char* simModel;
  std::vector<const char*> lines;
};

void PrintTo(const IdentifyCase& c, std::ostream* out) { *out << c.simModel; }

class IdentifyChain : public CliChain, public testing::WithParamInterface<IdentifyCase> {};

TEST_P(IdentifyChain, PrintsTheIdentificationAsTheWindowShowsIt) {
  const IdentifyCase& c = GetParam();
  startSim(c.simModel);
  const KelmoraRun run = kelmora({"identify"});
  ASSERT_EQ(run.status, 0) << Describe(run);
  // Its output ends with it: the torvex it started holds no end of the pipe.
  EXPECT_TRUE(run.outputEnded);
  for (const char* line : c.lines) EXPECT_TRUE(Contains(run.out, std::string(line) + "\n")) << line << "\n" << run.out;
  // A successful run leaves the user's remembered port alone (it writes no CommPort.txt).
  EXPECT_FALSE(std::filesystem::exists(path("CommPort.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    EveryModel, IdentifyChain,
    testing::Values(IdentifyCase{"current",
                                 {"Governor: TLV-8400 Parameter Setup", "Key: 840001223", "Model: 8400",
                                  "Hardware: 12", "Software: 23", "Monitored values: 17", "Setup parameters: 40",
                                  "Menu parameters: 30", "Configuration items: 6"}},
                    IdentifyCase{"basic",
                                 {"Governor: TLV-5200 Parameter Setup", "Key: 520000012", "Model: 5200",
                                  "Hardware: 0", "Software: 12", "Setup parameters: 24"}},
                    IdentifyCase{"7710", {"Governor: TLV-7710 Parameter Setup", "Key: 771000000", "Model: 7710",
                                          "Setup parameters: 21"}},
                    IdentifyCase{"7630", {"Governor: TLV-7630 Parameter Setup", "Key: 763000000", "Model: 7630",
                                          "Monitored values: 8"}}),
    [](const testing::TestParamInfo<IdentifyCase>& test) { return "model_" + std::string(test.param.simModel); });

TEST_F(CliChain, PortOptionIsForThisRunOnlyAndTheRememberedPortIsUsedWithoutIt) {
  startSim("basic");
  WriteWholeFile(path("CommPort.txt"), "2\r\n");
  // COM2 has no governor behind it.
  const KelmoraRun remembered = kelmora({"identify", "--timeout", "5"});
  EXPECT_EQ(remembered.status, 1) << Describe(remembered);
  EXPECT_TRUE(Contains(remembered.err, "COM2")) << Describe(remembered);

  const KelmoraRun chosen = kelmora({"identify", "--port", "COM1"});
  EXPECT_EQ(chosen.status, 0) << Describe(chosen);
  EXPECT_TRUE(Contains(chosen.out, "Model: 5200")) << Describe(chosen);
  EXPECT_EQ(ReadWholeFile(path("CommPort.txt")), "2\r\n");
}

// A governor of 18 parameters refuses the legacy signature read at 40021 (exception 2): it is no
// legacy model and is identified by its identification block. A device that answers there but
// refuses 40901 is no governor: the command says so with the refusal, not "OK 0", well within
// its time-out.
TEST_F(CliChain, IdentifyFollowsWhatTheDeviceRefuses) {
  startSim("basic");
  simCommand("set 40904 18");
  simCommand("refuse 40019 6");
  const KelmoraRun shorter = kelmora({"identify"});
  EXPECT_EQ(shorter.status, 0) << Describe(shorter);
  EXPECT_TRUE(Contains(shorter.out, "Model: 5200\n")) << Describe(shorter);
  EXPECT_TRUE(Contains(shorter.out, "Setup parameters: 18\n")) << Describe(shorter);

  simCommand("model basic");
  simCommand("refuse 40901 5");
  const KelmoraRun none = kelmora({"identify", "--timeout", "60"});
  EXPECT_EQ(none.status, 1) << Describe(none);
  EXPECT_TRUE(Contains(none.err, "no governor identified on COM1")) << Describe(none);
  EXPECT_TRUE(Contains(none.err, "Slave Device Exception Response 2")) << Describe(none);
  EXPECT_FALSE(Contains(none.err, "OK 0")) << Describe(none);
  EXPECT_FALSE(Contains(none.err, "within 60 s")) << Describe(none);
}

// A governor that does not answer, or answers nothing usable: every command fails with 1, names
// the port, saves nothing and writes nothing.
class FaultyLinkChain : public CliChain, public testing::WithParamInterface<const char*> {};

TEST_P(FaultyLinkChain, FailsEveryCommandAndChangesNothing) {
  startSim("current");
  ASSERT_EQ(kelmora({"read", "good.txt"}).status, 0);
  const std::vector<int16_t> before = simRegisters(40001, 40);
  simCommand(std::string("fault ") + GetParam());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"identify", "--timeout", "20"}, {"read", "--timeout", "20", "none.txt"},
        {"write", "--timeout", "20", "good.txt"}, {"monitor", "--timeout", "20", "--count", "1", "none.csv"}}) {
    const KelmoraRun run = kelmora(args);
    EXPECT_EQ(run.status, 1) << args[0] << "\n" << Describe(run);
    EXPECT_TRUE(Contains(run.err, "COM1")) << Describe(run);
  }
  EXPECT_FALSE(std::filesystem::exists(path("none.txt")));
  simCommand("fault none");
  EXPECT_EQ(simRegisters(40001, 40), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultyLinkChain, testing::Values("silent", "exception 3", "badcrc", "wrongslave"),
                         [](const testing::TestParamInfo<const char*>& test) {
                           std::string name = test.param;
                           for (char& c : name) c = c == ' ' ? '_' : c;
                           return name;
                         });

TEST_F(CliChain, AGovernorTheDatabaseDoesNotKnowIsShownButNotRead) {
  startSim("current");
  simCommand("set 40902 24");  // a software number the configuration database has no record for
  const KelmoraRun identify = kelmora({"identify"});
  EXPECT_EQ(identify.status, 1) << Describe(identify);
  EXPECT_TRUE(Contains(identify.out, "Software: 24\n")) << Describe(identify);
  EXPECT_TRUE(Contains(identify.err,
                       "Configuration Data for TLV-840001224 Not Found. Kelmora Database Update Required.\n"))
      << Describe(identify);
  EXPECT_TRUE(Contains(identify.err, "was identified, but its parameters were not read")) << Describe(identify);

  const KelmoraRun read = kelmora({"read", "unknown.txt"});
  EXPECT_EQ(read.status, 1) << Describe(read);
  EXPECT_FALSE(std::filesystem::exists(path("unknown.txt")));
}

// --- read and write ------------------------------------------------------------------------

struct RoundTripCase {
  const char* simModel;
  int setupCount;
  std::vector<int> changed;  // parameter indices changed on the governor between the reads
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.simModel; }

class RoundTripChain : public CliChain, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripChain, ReadChangeWriteReadGivesTheFirstFileBack) {
  const RoundTripCase& c = GetParam();
  startSim(c.simModel);
  const KelmoraRun first = kelmora({"read", "first.txt"});
  ASSERT_EQ(first.status, 0) << Describe(first);
  const std::string saved = ReadWholeFile(path("first.txt"));
  ASSERT_EQ(Split(saved, '\n').size(), static_cast<size_t>(6 + c.setupCount)) << saved;
  const std::vector<int16_t> original = simRegisters(40001, c.setupCount);

  for (int p : c.changed) {
    simCommand("set " + std::to_string(40001 + p) + " " + std::to_string(original[static_cast<size_t>(p)] + 7));
  }
  const KelmoraRun changed = kelmora({"read", "changed.txt"});
  ASSERT_EQ(changed.status, 0) << Describe(changed);
  ASSERT_NE(ReadWholeFile(path("changed.txt")), saved);

  const KelmoraRun write = kelmora({"write", "first.txt"});
  ASSERT_EQ(write.status, 0) << Describe(write);
  EXPECT_EQ(write.err.find("Parameter"), std::string::npos) << Describe(write);
  EXPECT_EQ(simRegisters(40001, c.setupCount), original);

  const KelmoraRun again = kelmora({"read", "again.txt"});
  ASSERT_EQ(again.status, 0) << Describe(again);
  EXPECT_EQ(ReadWholeFile(path("again.txt")), saved);
}

INSTANTIATE_TEST_SUITE_P(
    Models, RoundTripChain,
    testing::Values(RoundTripCase{"current", 40, {0, 4, 39}}, RoundTripCase{"basic", 24, {0, 12, 23}},
                    // Parameter 21 is also the legacy signature word.
                    RoundTripCase{"7710", 21, {2, 9, 20}},
                    // Parameters 2 and 3 are shown 1000 below their registers on this one.
                    RoundTripCase{"7630", 21, {1, 2, 10}}),
    [](const testing::TestParamInfo<RoundTripCase>& test) { return "model_" + std::string(test.param.simModel); });

TEST_F(CliChain, WriteNamesTheParametersTheGovernorRefused) {
  startSim("current");
  ASSERT_EQ(kelmora({"read", "setup.txt"}).status, 0);
  const std::vector<int16_t> before = simRegisters(40001, 40);
  // The tool is shown a higher maximum than the governor itself keeps: the file passes the
  // tool's checks and the governor refuses the value (exception 3).
  const int16_t maximum4 = simRegisters(40504, 1)[0];
  simCommand("set 40504 " + std::to_string(maximum4 + 10));
  std::vector<std::string> lines = Split(ReadWholeFile(path("setup.txt")), '\n');
  lines[6 + 3] = std::to_string(maximum4 + 1) + "\r";
  std::string edited;
  for (const std::string& line : lines) edited += line + "\n";
  WriteWholeFile(path("setup.txt"), edited);

  const KelmoraRun run = kelmora({"write", "setup.txt"});
  EXPECT_EQ(run.status, 1) << Describe(run);
  EXPECT_TRUE(Contains(run.err, "Parameter 4: Slave Device Exception Response 3")) << Describe(run);
  EXPECT_FALSE(Contains(run.err, "Parameter 5:")) << Describe(run);
  EXPECT_EQ(simRegisters(40001, 40), before);
}

// The numbers of the parameters a Write All names as not written ("Parameter N: ...").
std::vector<std::string> ParametersNamed(const std::string& err) {
  std::vector<std::string> named;
  for (const std::string& line : Split(err, '\n')) {
    if (line.rfind("Parameter ", 0) == 0) named.push_back(line.substr(0, line.find(':')));
  }
  return named;
}

// A governor whose answers to writes come one write late: each write is answered only by the
// echo of the write before it. No write is confirmed, so parameters the governor took (their
// registers, moved away before, hold the file's values again) are named as not written.
TEST_F(CliChain, WriteNamesTheParametersAnsweredOnlyByTheEchoOfAnEarlierWrite) {
  startSim("7630");
  ASSERT_EQ(kelmora({"read", "setup.txt"}).status, 0);
  const std::vector<int16_t> original = simRegisters(40001, 21);
  const int moved[] = {1, 2, 10};  // parameters 2, 3 and 11
  for (int p : moved) {
    simCommand("set " + std::to_string(40001 + p) + " " + std::to_string(original[static_cast<size_t>(p)] + 7));
  }
  simCommand("fault lagging");

  const KelmoraRun run = kelmora({"write", "setup.txt"});
  EXPECT_EQ(run.status, 1) << Describe(run);
  EXPECT_TRUE(Contains(run.err, "These parameters were not written to the governor:")) << Describe(run);
  const std::vector<std::string> named = ParametersNamed(run.err);
  const std::vector<int16_t> after = simRegisters(40001, 21);
  for (int p : moved) {
    ASSERT_EQ(after[static_cast<size_t>(p)], original[static_cast<size_t>(p)]) << "not written: " << p + 1;
    const std::string label = "Parameter " + std::to_string(p + 1);
    EXPECT_NE(std::find(named.begin(), named.end(), label), named.end()) << label << "\n" << Describe(run);
  }
}

TEST_F(CliChain, WriteOfAnotherGovernorsFileChangesNothing) {
  startSim("basic");
  ASSERT_EQ(kelmora({"read", "basic.txt"}).status, 0);
  simCommand("model current");
  const std::vector<int16_t> before = simRegisters(40001, 40);

  const KelmoraRun run = kelmora({"write", "basic.txt"});
  EXPECT_EQ(run.status, 1) << Describe(run);
  EXPECT_TRUE(Contains(run.err, "Error: File contents are for a different TLV-7000 product.")) << Describe(run);
  EXPECT_EQ(simRegisters(40001, 40), before);
}

TEST_F(CliChain, WriteOfAFileThatIsNoSetupDataGivesTwo) {
  startSim("basic");
  WriteWholeFile(path("notes.txt"), "hello\r\n");
  const KelmoraRun run = kelmora({"write", "notes.txt"});
  EXPECT_EQ(run.status, 2) << Describe(run);
  EXPECT_FALSE(run.err.empty());
}

// --- diff and write --dry-run --------------------------------------------------------------

// The lines of a diff table that are marked as differing: their parameter numbers.
std::vector<int> MarkedNumbers(const std::string& table) {
  std::vector<int> numbers;
  for (const std::string& line : Split(table, '\n')) {
    if (line.rfind("* ", 0) == 0) numbers.push_back(std::stoi(line.substr(2)));
  }
  return numbers;
}

TEST_F(CliChain, DiffAndDryRunShowWhatWouldChangeAndWriteNothing) {
  startSim("current");
  ASSERT_EQ(kelmora({"read", "setup.txt"}).status, 0);

  const KelmoraRun same = kelmora({"diff", "setup.txt"});
  EXPECT_EQ(same.status, 0) << Describe(same);
  EXPECT_TRUE(MarkedNumbers(same.out).empty()) << Describe(same);
  EXPECT_TRUE(Contains(same.out, "parameters are the same as in the file.")) << Describe(same);
  const KelmoraRun nothing = kelmora({"write", "--dry-run", "setup.txt"});
  EXPECT_EQ(nothing.status, 0) << Describe(nothing);
  EXPECT_TRUE(Contains(nothing.out, "Nothing would change")) << Describe(nothing);

  // Parameters 5 and 40 are changed on the governor after the file was saved.
  const std::vector<int16_t> saved = simRegisters(40001, 40);
  simCommand("set 40005 " + std::to_string(saved[4] + 7));
  simCommand("set 40040 " + std::to_string(saved[39] + 3));
  const std::vector<int16_t> changed = simRegisters(40001, 40);

  const KelmoraRun diff = kelmora({"diff", "setup.txt"});
  EXPECT_EQ(diff.status, 1) << Describe(diff);
  EXPECT_EQ(MarkedNumbers(diff.out), (std::vector<int>{5, 40})) << Describe(diff);
  EXPECT_TRUE(Contains(diff.out, "2 of ")) << Describe(diff);

  const KelmoraRun csv = kelmora({"diff", "--csv", "setup.txt"});
  EXPECT_EQ(csv.status, 1) << Describe(csv);
  const std::vector<std::string> rows = Split(csv.out, '\n');
  ASSERT_GT(rows.size(), 2u) << Describe(csv);
  EXPECT_EQ(rows[0], "Number,Name,Units,Governor,File,Differs");
  std::vector<std::string> differing;
  for (const std::string& row : rows) {
    const std::vector<std::string> fields = Split(row, ',');
    ASSERT_EQ(fields.size(), 6u) << row;
    if (fields[5] == "yes") differing.push_back(fields[0] + ":" + fields[3] + ":" + fields[4]);
  }
  EXPECT_EQ(differing, (std::vector<std::string>{"5:" + std::to_string(saved[4] + 7) + ":" + std::to_string(saved[4]),
                                                 "40:" + std::to_string(saved[39] + 3) + ":" + std::to_string(saved[39])}));

  const KelmoraRun dry = kelmora({"write", "--dry-run", "setup.txt"});
  EXPECT_EQ(dry.status, 0) << Describe(dry);
  EXPECT_EQ(MarkedNumbers(dry.out), (std::vector<int>{5, 40})) << Describe(dry);
  EXPECT_TRUE(Contains(dry.out, "these 2 would change")) << Describe(dry);
  EXPECT_TRUE(Contains(dry.out, "Nothing was written.")) << Describe(dry);
  EXPECT_EQ(simRegisters(40001, 40), changed);
}

TEST_F(CliChain, DiffThatCannotCompareGivesTwoAndDryRunFailsAsWriteWould) {
  startSim("basic");
  ASSERT_EQ(kelmora({"read", "basic.txt"}).status, 0);
  WriteWholeFile(path("notes.txt"), "hello\r\n");
  const KelmoraRun notes = kelmora({"diff", "notes.txt"});
  EXPECT_EQ(notes.status, 2) << Describe(notes);
  EXPECT_TRUE(notes.out.empty()) << Describe(notes);

  simCommand("model current");
  const std::vector<int16_t> before = simRegisters(40001, 40);
  const KelmoraRun other = kelmora({"diff", "basic.txt"});
  EXPECT_EQ(other.status, 2) << Describe(other);
  EXPECT_TRUE(Contains(other.err, "Error: File contents are for a different TLV-7000 product.")) << Describe(other);
  const KelmoraRun dry = kelmora({"write", "--dry-run", "basic.txt"});
  EXPECT_EQ(dry.status, 1) << Describe(dry);
  EXPECT_TRUE(Contains(dry.err, "different TLV-7000 product")) << Describe(dry);

  // No governor answering is no difference: the comparison was not made.
  simCommand("fault silent");
  const KelmoraRun silent = kelmora({"diff", "--timeout", "10", "basic.txt"});
  EXPECT_EQ(silent.status, 2) << Describe(silent);
  EXPECT_TRUE(Contains(silent.err, "COM1")) << Describe(silent);
  simCommand("fault none");
  EXPECT_EQ(simRegisters(40001, 40), before);
}

// --- monitor -------------------------------------------------------------------------------

struct MonitorCase {
  const char* simModel;
  std::vector<std::string> args;  // after "monitor"
  const char* csvFile;            // nullptr: standard output
  int rows;
  int columns;  // time column and one per status row
  const char* firstNames;
};

void PrintTo(const MonitorCase& c, std::ostream* out) { *out << c.simModel; }

class MonitorChain : public CliChain, public testing::WithParamInterface<MonitorCase> {};

TEST_P(MonitorChain, WritesTheHeaderAndOneRowPerPoll) {
  const MonitorCase& c = GetParam();
  startSim(c.simModel);
  std::vector<std::string> args{"monitor"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const KelmoraRun run = kelmora(args);
  ASSERT_EQ(run.status, 0) << Describe(run);
  const std::string csv = c.csvFile ? ReadWholeFile(path(c.csvFile)) : run.out;
  const std::vector<std::string> lines = Split(csv, '\n');
  ASSERT_EQ(lines.size(), static_cast<size_t>(1 + c.rows)) << csv;
  EXPECT_EQ(lines[0].rfind(c.firstNames, 0), 0u) << lines[0];
  for (const std::string& line : lines) {
    EXPECT_EQ(Split(line, ',').size(), static_cast<size_t>(c.columns)) << line;
  }
  for (size_t row = 1; row < lines.size(); ++row) {
    // Local time with milliseconds, then the values without their units.
    EXPECT_EQ(lines[row].size() > 24 && lines[row][10] == 'T' && lines[row][23] == ',', true) << lines[row];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, MonitorChain,
    testing::Values(MonitorCase{"current", {"--count", "3", "status.csv"}, "status.csv", 3, 18,
                                "Time,Engine Speed (rpm),Speed Reference (rpm),"},
                    MonitorCase{"basic", {"--count", "2", "-"}, nullptr, 2, 13, "Time,"},
                    MonitorCase{"7710", {"--count", "2"}, nullptr, 2, 9, "Time,"}),
    [](const testing::TestParamInfo<MonitorCase>& test) { return "model_" + std::string(test.param.simModel); });

TEST_F(CliChain, MonitorKeepsTheIntervalBetweenRows) {
  startSim("current");
  const KelmoraRun run = kelmora({"monitor", "--interval", "1000", "--seconds", "3", "slow.csv"});
  ASSERT_EQ(run.status, 0) << Describe(run);
  const size_t rows = Split(ReadWholeFile(path("slow.csv")), '\n').size() - 1;
  // Polls come every 300 ms; at most one row per second is kept (plus the first).
  EXPECT_GE(rows, 1u);
  EXPECT_LE(rows, 4u);
}

// A governor that goes on answering, but with bad checksums: the command names the link status,
// not a governor that did not answer.
TEST_F(CliChain, MonitorEndsWithTheLinkStatusOfTheFailedPolls) {
  startSim("current");
  const clitest::StartedKelmora started =
      clitest::StartKelmora({"monitor", "--timeout", "3", "--seconds", "600", "crc.csv"}, env.root());
  ASSERT_GT(started.pid, 0);
  const bool rowsCame = linktest::waitUntil(
      [&] { return Split(ReadWholeFile(path("crc.csv")), '\n').size() >= 3; }, clitest::kRunTimeoutMs);
  simCommand("fault badcrc");
  const KelmoraRun run = clitest::WaitKelmora(started, env.root());
  ASSERT_TRUE(rowsCame) << Describe(run);
  EXPECT_EQ(run.status, 1) << Describe(run);
  EXPECT_TRUE(Contains(run.err, "no status values for 3 s (link status: CRC Error in Slave Response")) << Describe(run);
  EXPECT_FALSE(Contains(run.err, "did not answer")) << Describe(run);
}

TEST_F(CliChain, MonitorStoppedBySigtermEndsWellWithWholeRows) {
  startSim("current");
  const clitest::StartedKelmora started = clitest::StartKelmora({"monitor", "--seconds", "600", "long.csv"}, env.root());
  ASSERT_GT(started.pid, 0);
  const bool rowsCame = linktest::waitUntil(
      [&] { return Split(ReadWholeFile(path("long.csv")), '\n').size() >= 4; }, clitest::kRunTimeoutMs);
  ::kill(started.pid, SIGTERM);
  const KelmoraRun run = clitest::WaitKelmora(started, env.root());
  ASSERT_TRUE(rowsCame) << Describe(run);
  EXPECT_EQ(run.status, 0) << Describe(run);
  const std::string csv = ReadWholeFile(path("long.csv"));
  ASSERT_FALSE(csv.empty());
  EXPECT_EQ(csv.back(), '\n');
  for (const std::string& line : Split(csv, '\n')) EXPECT_EQ(Split(line, ',').size(), 18u) << line;
}

// --- the command line itself ---------------------------------------------------------------

struct UsageCase {
  std::vector<std::string> args;
  const char* message;
};

TEST(CliUsage, BadLinesAndUnusableFilesGiveTwoWithTheReason) {
  linktest::LinkTestEnv env;  // private folders: nothing here may reach a real port
  WriteWholeFile(env.root() + "/exists.csv", "8400\r\n");
  const UsageCase cases[] = {
      {{"frobnicate"}, "unknown command"},
      {{"read"}, "file is missing"},
      {{"identify", "--port", "COM12"}, "COM1 to COM9"},
      {{"monitor", "--count", "0"}, "whole number"},
      {{"monitor", "--count", "2", "--seconds", "2"}, "cannot be used together"},
      {{"write", "missing.txt"}, "cannot read the file"},
      {{"write", "exists.csv"}, "ends in \"txt\""},
      {{"diff", "missing.txt"}, "cannot read the file"},
      {{"diff", "exists.csv"}, "ends in \"txt\""},
      {{"write", "--dry-run", "missing.txt"}, "cannot read the file"},
      {{"read", "out.csv"}, "ends in \"txt\""},
      {{"monitor", "no/such/folder/out.csv"}, "cannot write the file"},
  };
  for (const UsageCase& c : cases) {
    const KelmoraRun run = clitest::RunKelmora(c.args, env.root());
    EXPECT_EQ(run.status, 2) << c.args[0] << "\n" << Describe(run);
    EXPECT_TRUE(Contains(run.err, c.message)) << Describe(run);
  }
  const KelmoraRun bad = clitest::RunKelmora({"frobnicate"}, env.root());
  EXPECT_TRUE(Contains(bad.err, "Usage: kelmora")) << Describe(bad);
  EXPECT_FALSE(std::filesystem::exists(env.root() + "/out.csv"));

  const KelmoraRun help = clitest::RunKelmora({"--help"}, env.root());
  EXPECT_EQ(help.status, 0) << Describe(help);
  EXPECT_TRUE(Contains(help.out, "monitor [--port COMn]")) << help.out;
}

// --- the port: lost and back, given back after a command, held by another program ----------

// Reads what the command has written to standard output so far (waiting up to waitMs for more).
void ReadAvailable(int fd, std::string& out, int waitMs) {
  char buffer[4096];
  pollfd ready{fd, POLLIN, 0};
  while (::poll(&ready, 1, waitMs) > 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    out.append(buffer, static_cast<size_t>(n));
    waitMs = 0;
  }
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// Polls `done` until it holds or `timeoutMs` has passed; its last value.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  return testsupport::PollUntil(done, std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(50));
}

constexpr int kEventBoundMs = 60000;  // generous bound for anything on a loaded machine
// The hidden torvex gives a port back 10 s after its last transaction; the rest is margin for a
// loaded machine, well short of the 60 s after which it would end altogether.
constexpr int kPortGivenBackBoundMs = 30000;

// COM1 links to the simulator's COM2 entry, as a by-id link names a USB adapter's device: the
// simulator ending is the adapter pulled (the link dangles), a new simulator on COM2 the adapter
// plugged in again. The monitor's rows stop with the port-lost status and resume by themselves.
TEST_F(CliChain, MonitorReportsTheLostPortAndResumesWhenTheAdapterIsBack) {
  std::filesystem::create_symlink(env.comDir() + "/COM2", env.comDir() + "/COM1");
  std::string error;
  auto adapter = testsupport::SimProcess::start({"--port", "2", "--model", "current"}, error);
  ASSERT_TRUE(adapter) << error;

  const clitest::StartedKelmora monitor =
      clitest::StartKelmora({"monitor", "--port", "COM1", "--timeout", "300", "-"}, env.root());
  ASSERT_GT(monitor.pid, 0);
  std::string rows;
  const auto err = [this] { return ReadWholeFile(path("kelmora.err")); };
  ASSERT_TRUE(WaitFor([&] { ReadAvailable(monitor.out, rows, 0); return LineCount(rows) >= 3; }, kEventBoundMs))
      << rows << err();

  adapter->stop();  // pulled
  const std::string lost = "kelmora: link status: COM1: port lost (adapter unplugged?) 273\n";
  ASSERT_TRUE(WaitFor([&] { return Contains(err(), lost); }, kEventBoundMs)) << err();
  ReadAvailable(monitor.out, rows, 0);
  const size_t rowsWhenLost = LineCount(rows);

  adapter = testsupport::SimProcess::start({"--port", "2", "--model", "current"}, error);  // plugged in
  ASSERT_TRUE(adapter) << error;
  ASSERT_TRUE(WaitFor([&] { ReadAvailable(monitor.out, rows, 0); return LineCount(rows) >= rowsWhenLost + 3; },
                      kEventBoundMs))
      << err();
  const std::string text = err();
  const size_t lostAt = text.find(lost);
  EXPECT_NE(text.find("kelmora: link status: OK 0\n", lostAt), std::string::npos) << text;

  ::kill(monitor.pid, SIGTERM);
  const KelmoraRun run = clitest::WaitKelmora(monitor, env.root());
  EXPECT_EQ(run.status, 0) << Describe(run);
}

// After a command the torvex it started stays, but gives the port back: another serial program
// reads the governor on COM1 soon after, without anything being stopped.
TEST_F(CliChain, AnotherProgramOpensThePortSoonAfterACommand) {
  startSim("current");
  ASSERT_EQ(kelmora({"identify"}).status, 0);
  std::string error;
  std::string answer;
  const bool read = WaitFor(
      [&] {
        auto poller = testsupport::ChildProcess::start(
            {BRENNIX_POLL_BINARY, "--port", "1", "--read", "40901", "1"}, error);
        if (!poller) return false;
        const auto line = poller->readLine(std::chrono::seconds(10));
        answer = line.value_or("");
        return poller->wait(std::chrono::seconds(10)) == 0;
      },
      kPortGivenBackBoundMs);
  EXPECT_TRUE(read) << answer << error;
}

// A port that another program holds is named busy, with the holder, where the command fails.
TEST_F(CliChain, APortHeldByAnotherProgramIsReportedBusy) {
  startSim("current");
  SerialSettings settings{};
  settings.baudRate = 9600;
  settings.dataBits = 8;
  const int32_t held = ConnectRTU(1, 1000, &settings);
  ASSERT_GE(held, 0);
  const KelmoraRun run = kelmora({"identify", "--timeout", "10"});
  CloseConnection(held);
  EXPECT_EQ(run.status, 1) << Describe(run);
  EXPECT_TRUE(Contains(run.err, "cannot open COM1: busy (held by cli_chain_tests")) << Describe(run);
}

}  // namespace
