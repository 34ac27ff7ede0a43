// The command line of kelmora: which command, its options and its file. Parsing never touches
// the governor or the file; it only says what was asked for, or why the line is not understood.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "tool/scan/scan_lines.h"

inline constexpr int kMillisecondsPerSecond = 1000;

enum class CliCommand { Help, Identify, Read, Write, Monitor, Diff, Scan };

struct CliOptions {
  CliCommand command = CliCommand::Help;
  int16_t port = 0;  // 1..9; 0: the port remembered in "CommPort.txt"
  // How long the governor may take to be read (monitor: to answer at all).
  int timeoutMs = 30 * kMillisecondsPerSecond;
  bool verify = true;   // write: read back and compare after Write All
  bool dryRun = false;  // write: every check, then what would change; nothing is written
  bool csv = false;     // diff: the comparison as CSV rows
  int intervalMs = 0;   // monitor: least time between two rows (0: every poll)
  int count = 0;        // monitor: rows to write (0: no limit)
  int seconds = 0;      // monitor: how long to run (0: no limit)
  QString file;         // read/write/diff: the setup data file; monitor: the CSV file ("-" stdout)

  // scan
  QString scanPort;         // --port: "COMn" or a device path; empty: every port present
  ScanFilter scanFilter;    // --baud, --parity, --stop, --framing
  bool allAddresses = false;
  bool all = false;         // every governor, not only the first
  bool save = false;        // remember the port found
  int answerMs = kDefaultAnswerMs;
};

struct CliParse {
  CliOptions options;
  QString error;  // empty when the line was understood
};

// True when the arguments (without the program name) ask for the command line rather than the
// window: a word that is no option first (a command, or a mistyped one), or a help option.
bool IsCommandLine(const QStringList& args);

CliParse ParseCommandLine(const QStringList& args);

// "COM3", "com3" or "3" for ports 1..9; 0 for anything else.
int16_t ParsePortName(const QString& text);

// The help text: commands, their options, exit statuses and the window's own options.
QString UsageText();
