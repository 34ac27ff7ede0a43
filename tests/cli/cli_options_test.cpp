// What the command line asks for, and the lines it refuses.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tool/cli/cli_options.h"

namespace {

// Turns C string literals into the QStringList that ParseCommandLine and IsCommandLine take. Each
// word is read as Latin-1, so table words should stay plain ASCII. No program name goes in front:
// every table row starts with the command word or an option.
QStringList Args(const std::vector<const char*>& words) {
  QStringList args;
  for (const char* word : words) args << QString::fromLatin1(word);
  return args;
}

// One accepted command line together with the complete CliOptions it must parse to.
struct GoodLine {
  std::vector<const char*> args;
  // Built with Expect and With, so every field a row does not set keeps the default of a fresh
  // CliOptions, and AreUnderstood checks those defaults too.
  CliOptions expected;
};

// Googletest uses this to print a parameter, so a failing row shows up as its words, for example
// "identify --port COM3 ", instead of raw struct bytes.
void PrintTo(const GoodLine& line, std::ostream* out) {
  for (const char* word : line.args) *out << word << ' ';
}

// Starts from default options and sets only the command and the file; rows that name no file leave
// it empty.
CliOptions Expect(CliCommand command, QString file = {}) {
  CliOptions options;
  options.command = command;
  options.file = std::move(file);
  return options;
}

// Takes the options by value and returns the changed copy, so a row can adjust fields inline. The
// lambdas in the table capture nothing, which lets them convert to this plain function pointer.
CliOptions With(CliOptions options, void (*change)(CliOptions&)) {
  change(options);
  return options;
}

class GoodLines : public testing::TestWithParam<GoodLine> {};

// Compares the listed fields one by one; a field added to CliOptions is not checked until it is
// listed here.
TEST_P(GoodLines, AreUnderstood) {
  const GoodLine& line = GetParam();
  const CliParse parse = ParseCommandLine(Args(line.args));
  // ASSERT ends the test on a parse error, so the field checks never run on options from a refused
  // line.
  ASSERT_TRUE(parse.error.isEmpty()) << parse.error.toStdString();
  const CliOptions& got = parse.options;
  const CliOptions& want = line.expected;
  EXPECT_EQ(got.command, want.command);
  // The port is stored as a number: "COM3", "com9" and a bare "2" are expected as 3, 9 and 2.
  EXPECT_EQ(got.port, want.port);
  // The timeout is given in seconds and stored in milliseconds: "--timeout 5" is expected as 5000.
  EXPECT_EQ(got.timeoutMs, want.timeoutMs);
  EXPECT_EQ(got.verify, want.verify);
  EXPECT_EQ(got.intervalMs, want.intervalMs);
  EXPECT_EQ(got.count, want.count);
  EXPECT_EQ(got.seconds, want.seconds);
  EXPECT_EQ(got.file, want.file);
  EXPECT_EQ(got.dryRun, want.dryRun);
  EXPECT_EQ(got.csv, want.csv);
  EXPECT_EQ(got.scanPort, want.scanPort);
  EXPECT_EQ(got.scanFilter.baudRate, want.scanFilter.baudRate);
  EXPECT_EQ(got.scanFilter.parity, want.scanFilter.parity);
  EXPECT_EQ(got.scanFilter.stopBits, want.scanFilter.stopBits);
  EXPECT_EQ(got.scanFilter.framing, want.scanFilter.framing);
  EXPECT_EQ(got.allAddresses, want.allAddresses);
  EXPECT_EQ(got.all, want.all);
  EXPECT_EQ(got.save, want.save);
  EXPECT_EQ(got.answerMs, want.answerMs);
}

// Rows show that "--" ends option parsing, so "--odd.txt" becomes the file. They show that "-h"
// after a command still means Help, and that options may come before or after the file.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, GoodLines,
    testing::Values(
        GoodLine{{"--help"}, Expect(CliCommand::Help)},
        GoodLine{{"read", "-h"}, Expect(CliCommand::Help)},
        GoodLine{{"identify"}, Expect(CliCommand::Identify)},
        GoodLine{{"identify", "--port", "COM3"}, With(Expect(CliCommand::Identify), [](CliOptions& o) { o.port = 3; })},
        GoodLine{{"identify", "--port=com9"}, With(Expect(CliCommand::Identify), [](CliOptions& o) { o.port = 9; })},
        GoodLine{{"identify", "--port", "2", "--timeout", "5"},
                 With(Expect(CliCommand::Identify), [](CliOptions& o) { o.port = 2; o.timeoutMs = 5000; })},
        GoodLine{{"read", "a.txt"}, Expect(CliCommand::Read, "a.txt")},
        GoodLine{{"read", "--", "--odd.txt"}, Expect(CliCommand::Read, "--odd.txt")},
        GoodLine{{"write", "a.txt", "--port", "COM1"}, With(Expect(CliCommand::Write, "a.txt"), [](CliOptions& o) { o.port = 1; })},
        GoodLine{{"write", "--no-verify", "a.txt"}, With(Expect(CliCommand::Write, "a.txt"), [](CliOptions& o) { o.verify = false; })},
        GoodLine{{"write", "--dry-run", "a.txt"}, With(Expect(CliCommand::Write, "a.txt"), [](CliOptions& o) { o.dryRun = true; })},
        GoodLine{{"diff", "a.txt"}, Expect(CliCommand::Diff, "a.txt")},
        GoodLine{{"diff", "--csv", "--port", "COM4", "a.txt"},
                 With(Expect(CliCommand::Diff, "a.txt"), [](CliOptions& o) { o.csv = true; o.port = 4; })},
        GoodLine{{"scan"}, Expect(CliCommand::Scan)},
        GoodLine{{"scan", "--port", "/dev/ttyUSB0", "--all-addresses", "--all", "--save"},
                 With(Expect(CliCommand::Scan), [](CliOptions& o) {
                   // For scan, --port fills scanPort with the text as written rather than the
                   // numeric port. This is why a device path is accepted here, while identify
                   // refuses "ttyS0".
                   o.scanPort = QStringLiteral("/dev/ttyUSB0");
                   o.allAddresses = o.all = o.save = true;
                 })},
        GoodLine{{"scan", "--port=COM5", "--baud", "19200", "--parity", "even", "--stop", "2", "--framing", "ascii",
                  "--answer-ms", "250"},
                 With(Expect(CliCommand::Scan), [](CliOptions& o) {
                   // The "--port=COM5" form also works for scan, and the text is kept exactly as
                   // given, in upper case.
                   o.scanPort = QStringLiteral("COM5");
                   o.scanFilter.baudRate = 19200;
                   o.scanFilter.parity = kParityEven;
                   o.scanFilter.stopBits = 2;
                   o.scanFilter.framing = ScanFraming::Ascii;
                   o.answerMs = 250;
                 })},
        GoodLine{{"monitor"}, Expect(CliCommand::Monitor)},
        GoodLine{{"monitor", "-"}, Expect(CliCommand::Monitor, "-")},
        GoodLine{{"monitor", "--interval", "1000", "--count", "5", "log.csv"},
                 With(Expect(CliCommand::Monitor, "log.csv"), [](CliOptions& o) { o.intervalMs = 1000; o.count = 5; })},
        GoodLine{{"monitor", "--seconds=60"}, With(Expect(CliCommand::Monitor), [](CliOptions& o) { o.seconds = 60; })}));

struct BadLine {
  std::vector<const char*> args;
  // Only this fragment is matched, so the rest of the wording can change without breaking the row.
  const char* errorPart;  // a piece of the error text that says what is wrong
};

void PrintTo(const BadLine& line, std::ostream* out) {
  for (const char* word : line.args) *out << word << ' ';
}

class BadLines : public testing::TestWithParam<BadLine> {};

TEST_P(BadLines, AreRefusedWithTheReason) {
  const BadLine& line = GetParam();
  const CliParse parse = ParseCommandLine(Args(line.args));
  // Checks only that the fragment appears in the error; the options of a refused line are not
  // examined.
  EXPECT_TRUE(parse.error.contains(QString::fromLatin1(line.errorPart))) << parse.error.toStdString();
}

// Numbers must be positive whole numbers, so 0, -5, -1 and "ten" are all refused. Ports outside
// COM1 to COM9 are refused, and --count with --seconds conflict. An unknown option is reported as
// one the command does not take.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, BadLines,
    testing::Values(BadLine{{"frobnicate"}, "unknown command"},
                    BadLine{{"read"}, "file is missing"},
                    BadLine{{"write"}, "file is missing"},
                    BadLine{{"diff"}, "file is missing"},
                    BadLine{{"scan", "unit7.txt"}, "unexpected argument"},
                    BadLine{{"scan", "--timeout", "5"}, "does not take --timeout"},
                    BadLine{{"scan", "--port", "ttyUSB0"}, "COM1 to COM9 or a device path"},
                    BadLine{{"scan", "--baud", "14400"}, "--baud takes"},
                    BadLine{{"scan", "--parity", "mark"}, "--parity takes"},
                    BadLine{{"scan", "--stop", "3"}, "--stop takes"},
                    BadLine{{"scan", "--framing", "tcp"}, "--framing takes"},
                    BadLine{{"scan", "--answer-ms", "-1"}, "--answer-ms takes"},
                    BadLine{{"identify", "--save"}, "does not take --save"},
                    BadLine{{"diff", "--csv"}, "file is missing"},
                    BadLine{{"diff", "a.txt", "b.txt"}, "unexpected argument"},
                    BadLine{{"diff", "--dry-run", "a.txt"}, "does not take --dry-run"},
                    BadLine{{"write", "--csv", "a.txt"}, "does not take --csv"},
                    BadLine{{"read", "--dry-run", "a.txt"}, "does not take --dry-run"},
                    BadLine{{"read", "a.txt", "b.txt"}, "unexpected argument"},
                    BadLine{{"identify", "a.txt"}, "unexpected argument"},
                    BadLine{{"identify", "--port"}, "needs a value"},
                    BadLine{{"identify", "--port", "COM0"}, "COM1 to COM9"},
                    BadLine{{"identify", "--port", "COM10"}, "COM1 to COM9"},
                    BadLine{{"identify", "--port", "ttyS0"}, "COM1 to COM9"},
                    BadLine{{"identify", "--timeout", "0"}, "whole number"},
                    BadLine{{"identify", "--timeout", "ten"}, "whole number"},
                    BadLine{{"identify", "--count", "3"}, "does not take --count"},
                    BadLine{{"read", "--no-verify", "a.txt"}, "does not take --no-verify"},
                    BadLine{{"monitor", "--count", "0"}, "whole number"},
                    BadLine{{"monitor", "--interval", "-5"}, "whole number"},
                    BadLine{{"monitor", "--count", "3", "--seconds", "2"}, "cannot be used together"},
                    BadLine{{"monitor", "--bogus"}, "does not take --bogus"}));

// Decides whether arguments run the command line or the window: an empty list and window-only
// options go to the window. --help or a command word goes to the command line.
TEST(CommandLine, OnlyACommandWordOrHelpLeavesTheWindowAlone) {
  EXPECT_FALSE(IsCommandLine({}));
  EXPECT_FALSE(IsCommandLine(Args({"--screenshot", "x.png"})));
  EXPECT_FALSE(IsCommandLine(Args({"--show-status"})));
  EXPECT_TRUE(IsCommandLine(Args({"--help"})));
  EXPECT_TRUE(IsCommandLine(Args({"monitor", "--count", "1"})));
  // A mistyped command is refused by the command line, not ignored by the window.
  EXPECT_TRUE(IsCommandLine(Args({"idnetify"})));
}

TEST(CommandLine, UsageNamesEveryCommandAndTheWindowOptions) {
  const QString usage = UsageText();
  // The usage text must name each command, the command options, the window options and the exit
  // status section, so adding a command means adding it here too.
  for (const char* word : {"identify", "read", "write", "monitor", "diff", "scan", "--dry-run", "--csv", "--all-addresses", "--save", "--port", "--screenshot", "--show-status",
                           "Exit status"}) {
    EXPECT_TRUE(usage.contains(QString::fromLatin1(word))) << word;
  }
}

}  // namespace
