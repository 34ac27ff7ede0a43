/*
 * Parses the tool's command line into CliOptions. The first argument picks the command (or help);
 * ArgumentReader then walks the rest. Each "--" option is checked against the command by Accepts,
 * flags are set through the member pointers of kFlags, and valued options go through ApplyOption,
 * or ApplyScanOption for scan. A bare argument is the file, once, and none for identify or scan; a
 * lone "--" ends the options. The first error returns at once with its text in the result; the
 * clash of --count with --seconds and the missing file are checked after the walk.
 */
#include "tool/cli/cli_options.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr int16_t kLastPort = 9;
// 1000000 seconds is 1000000000 ms, below the int limit of 2147483647.
constexpr int kMaxSeconds = 1000000;  // keeps every millisecond count within an int

struct CommandWord {
  const char* word;
  CliCommand command;
};
constexpr CommandWord kCommandWords[] = {{"identify", CliCommand::Identify},
                                         {"read", CliCommand::Read},
                                         {"write", CliCommand::Write},
                                         {"monitor", CliCommand::Monitor},
                                         {"diff", CliCommand::Diff},
                                         {"scan", CliCommand::Scan}};

// Options that take no value, and the command each belongs to.
struct Flag {
  const char* name;
  CliCommand command;
  // ParseCommandLine stores `value` through this pointer: --no-verify clears verify, every other
  // flag sets its field.
  bool CliOptions::*field;
  bool value;
};
constexpr Flag kFlags[] = {{"--no-verify", CliCommand::Write, &CliOptions::verify, false},
                           {"--dry-run", CliCommand::Write, &CliOptions::dryRun, true},
                           {"--csv", CliCommand::Diff, &CliOptions::csv, true},
                           {"--all-addresses", CliCommand::Scan, &CliOptions::allAddresses, true},
                           {"--all", CliCommand::Scan, &CliOptions::all, true},
                           {"--save", CliCommand::Scan, &CliOptions::save, true}};

const Flag* FlagNamed(const QString& name) {
  for (const Flag& flag : kFlags) {
    // Whole names are compared, so "--all" does not match "--all-addresses".
    if (name == QLatin1String(flag.name)) return &flag;
  }
  return nullptr;
}

// Valued options only scan accepts; --port is accepted by every command.
constexpr const char* kScanOptions[] = {"--baud", "--parity", "--stop", "--framing", "--answer-ms"};
constexpr int kMaxAnswerMs = 10000;

bool IsHelpOption(const QString& arg) {
  // The bare word "help" counts as well as the two options.
  return arg == QLatin1String("--help") || arg == QLatin1String("-h") || arg == QLatin1String("help");
}

std::optional<CliCommand> CommandFor(const QString& word) {
  for (const CommandWord& entry : kCommandWords) {
    if (word == QLatin1String(entry.word)) return entry.command;
  }
  return std::nullopt;
}

std::optional<int> WholeNumber(const QString& text, int lowest, int highest) {
  bool ok = false;
  const int value = text.toInt(&ok);
  // WholeNumber("3", 1, 2) and text toInt cannot read both give empty.
  if (!ok || value < lowest || value > highest) return std::nullopt;
  return value;
}

// Walks the arguments after the command word; options take their value as the next argument or
// after "=".
class ArgumentReader {
 public:
  explicit ArgumentReader(QStringList args) : args_(std::move(args)) {}

  bool atEnd() const { return next_ >= args_.size(); }
  // Does not check the end; callers test atEnd() first.
  QString take() { return args_[next_++]; }
  // The value of option `name` whose own argument was `arg`; empty with `error` set if missing.
  std::optional<QString> valueOf(const QString& arg, const QString& name, QString& error) {
    const int equals = static_cast<int>(arg.indexOf(QLatin1Char('=')));
    // "--timeout=5" gives "5"; "--timeout=" gives an empty value, which then fails as a number.
    if (equals >= 0) return arg.mid(equals + 1);
    if (atEnd()) {
      error = QStringLiteral("%1 needs a value").arg(name);
      return std::nullopt;
    }
    // The next argument is taken whatever it is: "--timeout --port" takes "--port" as the value
    // and fails as not a whole number.
    return take();
  }

 private:
  QStringList args_;
  int next_ = 0;
};

bool Accepts(CliCommand command, const QString& option) {
  if (option == QLatin1String("--port")) return true;
  // A scan's tries have time-outs of their own, by speed.
  if (option == QLatin1String("--timeout")) return command != CliCommand::Scan;
  // Each flag belongs to exactly one command.
  if (const Flag* flag = FlagNamed(option)) return command == flag->command;
  for (const char* scanOption : kScanOptions) {
    if (option == QLatin1String(scanOption)) return command == CliCommand::Scan;
  }
  // Any option not matched here is refused, which ParseCommandLine reports as "does not take".
  return command == CliCommand::Monitor &&
         (option == QLatin1String("--interval") || option == QLatin1String("--count") ||
          option == QLatin1String("--seconds"));
}

// Applies a scan option with its value; the error text when the value does not fit.
QString ApplyScanOption(CliOptions& options, const QString& name, const QString& value) {
  ScanFilter& filter = options.scanFilter;
  if (name == QLatin1String("--port")) {
    // Stored before the check; an error still ends the parse.
    options.scanPort = value;
    // A COM name must read as COM1..COM9 and begin with "COM"; a plain "3", which other commands
    // take, is refused here. Any text beginning with '/' is taken as a device path.
    const bool com = ParsePortName(value) != 0 && value.startsWith(QLatin1String("COM"), Qt::CaseInsensitive);
    return com || value.startsWith(QLatin1Char('/'))
               ? QString()
               : QStringLiteral("--port takes COM1 to COM9 or a device path, not \"%1\"").arg(value);
  }
  if (name == QLatin1String("--baud")) {
    bool ok = false;
    const uint rate = value.toUInt(&ok);
    const std::vector<uint32_t>& rates = ScanBaudRates();
    // Only a rate listed by ScanBaudRates() is taken.
    if (!ok || std::find(rates.begin(), rates.end(), rate) == rates.end()) {
      return QStringLiteral("--baud takes 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200, not \"%1\"").arg(value);
    }
    filter.baudRate = rate;
  } else if (name == QLatin1String("--parity")) {
    filter.parity = ParseParityName(value.toStdString());
    // ParseParityName leaves the optional empty for an unknown name.
    if (!filter.parity) return QStringLiteral("--parity takes none, even or odd, not \"%1\"").arg(value);
  } else if (name == QLatin1String("--stop")) {
    const std::optional<int> stop = WholeNumber(value, 1, 2);
    if (!stop) return QStringLiteral("--stop takes 1 or 2, not \"%1\"").arg(value);
    filter.stopBits = static_cast<uint8_t>(*stop);
  } else if (name == QLatin1String("--framing")) {
    // Only the lower-case words are taken.
    if (value != QLatin1String("rtu") && value != QLatin1String("ascii")) {
      return QStringLiteral("--framing takes rtu or ascii, not \"%1\"").arg(value);
    }
    filter.framing = value == QLatin1String("rtu") ? ScanFraming::Rtu : ScanFraming::Ascii;
  } else if (name == QLatin1String("--answer-ms")) {
    const std::optional<int> ms = WholeNumber(value, 0, kMaxAnswerMs);
    if (!ms) return QStringLiteral("--answer-ms takes 0 to %1, not \"%2\"").arg(kMaxAnswerMs).arg(value);
    options.answerMs = *ms;
  }
  return {};
}

// Applies option `name` with `value`; the error text when the value does not fit.
QString ApplyOption(CliOptions& options, const QString& name, const QString& value) {
  // Every valued option of scan goes here; --timeout never does, as Accepts refuses it for scan.
  if (options.command == CliCommand::Scan) return ApplyScanOption(options, name, value);
  if (name == QLatin1String("--port")) {
    options.port = ParsePortName(value);
    // Only COM1..COM9; device paths are for scan alone.
    return options.port != 0 ? QString() : QStringLiteral("--port takes COM1 to COM9, not \"%1\"").arg(value);
  }
  std::optional<int> number;
  if (name == QLatin1String("--timeout")) {
    number = WholeNumber(value, 1, kMaxSeconds);
    // Seconds become milliseconds; kMaxSeconds keeps the product within an int.
    if (number) options.timeoutMs = *number * kMillisecondsPerSecond;
  } else if (name == QLatin1String("--interval")) {
    // Taken in milliseconds, and 0 is allowed.
    number = WholeNumber(value, 0, kMaxSeconds * kMillisecondsPerSecond);
    if (number) options.intervalMs = *number;
  } else if (name == QLatin1String("--count")) {
    number = WholeNumber(value, 1, INT32_MAX);
    if (number) options.count = *number;
  } else if (name == QLatin1String("--seconds")) {
    number = WholeNumber(value, 1, kMaxSeconds);
    if (number) options.seconds = *number;
  }
  // One message for all four numeric options; the name reaches here only after Accepts let it
  // through.
  return number ? QString() : QStringLiteral("%1 takes a whole number, not \"%2\"").arg(name, value);
}

QString CheckFile(const CliOptions& options) {
  switch (options.command) {
    case CliCommand::Read:
    case CliCommand::Write:
    case CliCommand::Diff:
      // Identify, monitor and scan pass without a file.
      return options.file.isEmpty() ? QStringLiteral("the setup data file is missing") : QString();
    default:
      return {};
  }
}

}  // namespace

bool IsCommandLine(const QStringList& args) {
  if (args.isEmpty()) return false;
  // The window takes options only: any word first is a command (an unknown one is refused).
  return IsHelpOption(args.first()) || !args.first().startsWith(QLatin1Char('-'));
}

int16_t ParsePortName(const QString& text) {
  QString digits = text.trimmed();
  // "com3" and " COM3 " give 3; "COM10" leaves two characters and gives 0, and "COM0" fails the
  // range and gives 0.
  if (digits.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) digits = digits.mid(3);
  if (digits.size() != 1) return 0;
  const std::optional<int> port = WholeNumber(digits, 1, kLastPort);
  return port ? static_cast<int16_t>(*port) : int16_t{0};
}

CliParse ParseCommandLine(const QStringList& args) {
  CliParse result;
  // No arguments or help first: no error and default options.
  if (args.isEmpty() || IsHelpOption(args.first())) return result;
  const std::optional<CliCommand> command = CommandFor(args.first());
  if (!command) {
    result.error = QStringLiteral("unknown command \"%1\"").arg(args.first());
    return result;
  }
  CliOptions& options = result.options;
  options.command = *command;
  ArgumentReader reader(args.mid(1));
  bool fileGiven = false;
  bool optionsEnded = false;
  while (!reader.atEnd()) {
    const QString arg = reader.take();
    // Help anywhere before "--" drops what was parsed and returns as help first does.
    if (!optionsEnded && IsHelpOption(arg)) {
      options = CliOptions{};
      return result;
    }
    if (!optionsEnded && arg == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && arg.startsWith(QLatin1String("--"))) {
      // "--timeout=5" gives the name "--timeout"; an option without '=' is its own name.
      const QString name = arg.section(QLatin1Char('='), 0, 0);
      if (!Accepts(options.command, name)) {
        // The command is named as it was typed.
        result.error = QStringLiteral("%1 does not take %2").arg(args.first(), name);
        return result;
      }
      if (const Flag* flag = FlagNamed(name)) {
        // A value after '=' on a flag, as in "--csv=1", is ignored.
        options.*(flag->field) = flag->value;
        continue;
      }
      const std::optional<QString> value = reader.valueOf(arg, name, result.error);
      if (!value) return result;
      result.error = ApplyOption(options, name, *value);
      if (!result.error.isEmpty()) return result;
      continue;
    }
    // Also reached by "-", by arguments after "--" and by any word not starting with "--"; a
    // second such argument is an error.
    if (fileGiven || options.command == CliCommand::Identify || options.command == CliCommand::Scan) {
      result.error = QStringLiteral("unexpected argument \"%1\"").arg(arg);
      return result;
    }
    options.file = arg;
    fileGiven = true;
  }
  // Checked after the walk, so the order of the two options makes no difference.
  if (options.count != 0 && options.seconds != 0) {
    result.error = QStringLiteral("--count and --seconds cannot be used together");
    return result;
  }
  // Empty when the command has the file it needs, so the result carries no error.
  result.error = CheckFile(options);
  return result;
}

QString UsageText() {
  return QStringLiteral(
      "Usage: kelmora [window options]\n"
      "       kelmora COMMAND [options] [FILE]\n"
      "\n"
      "Setup tool for TLV speed governors. Without a command the window starts.\n"
      "\n"
      "Commands (no window and no display needed):\n"
      "  identify [--port COMn]          print the governor's identification\n"
      "  read [--port COMn] FILE         Read All, then save the setup data file as File > Save does\n"
      "  write [--port COMn] [--no-verify] [--dry-run] FILE\n"
      "                                  open the setup data file as File > Open does, then Write\n"
      "                                  All (the governor is checked first); then Read All and\n"
      "                                  compare (--no-verify skips that); --dry-run makes every\n"
      "                                  check, prints what would change and writes nothing\n"
      "  diff [--port COMn] [--csv] FILE\n"
      "                                  Read All, then each parameter's number, name, units, the\n"
      "                                  governor's value and the file's, differences marked \"*\";\n"
      "                                  exit 0 all the same, 1 some differ, 2 the file cannot be\n"
      "                                  used or the governor was not read\n"
      "  monitor [--port COMn] [--interval MS] [--count N | --seconds S] [CSV|-]\n"
      "                                  the status values to CSV (standard output by default),\n"
      "                                  a header row, then one row per poll with its time\n"
      "  scan [--port COMn|DEVICE] [--baud N] [--parity none|even|odd] [--stop 1|2]\n"
      "       [--framing rtu|ascii] [--all-addresses] [--all] [--save] [--answer-ms MS]\n"
      "                                  find the governor: every COMn entry and serial adapter\n"
      "                                  (or the --port given) at 9600, 19200, 38400, 4800, 2400,\n"
      "                                  1200, 57600 and 115200 baud, each parity and stop bits, RTU\n"
      "                                  then ASCII, slave address 1 (--all-addresses: then 2..247);\n"
      "                                  stops at the first governor (--all: finds every one);\n"
      "                                  --save makes its port the remembered one (\"CommPort.txt\"\n"
      "                                  and the port's settings in \"torvex1.cfg\"); --answer-ms is\n"
      "                                  the time a governor may take to start answering (100);\n"
      "                                  exit 0 found, 1 none (Ctrl+C stops the scan)\n"
      "\n"
      "Options of every command:\n"
      "  --port COMn     the port for this run (COM1..COM9); default: the one in \"CommPort.txt\",\n"
      "                  which is never rewritten by a command\n"
      "  --timeout S     seconds the governor may take to be read or to answer (default 30; not\n"
      "                  for scan)\n"
      "\n"
      "Exit status: 0 success; 1 the operation failed (no governor, link error, identification\n"
      "mismatch, parameters not written); 2 bad command line or a file that cannot be used.\n"
      "Messages the window shows in message boxes are written to standard error.\n"
      "\n"
      "Window options:\n"
      "  --screenshot FILE   save the window as a PNG picture and end\n"
      "  --after-ms MS       wait before the screenshot (milliseconds)\n"
      "  --show-status       show the status view and start monitoring once the governor is read\n"
      "  -h, --help          this text\n");
}
