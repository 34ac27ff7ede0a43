// scan: every port and line setting tried for a governor, progress on standard error, what was
// found on standard output; --save remembers the port found.
#include <cstdio>

#include <QCoreApplication>

#include "control/server_serial.h"
#include "control/torvex_link.h"
#include "tool/link/port_line.h"
#include "tool/cli/cli_commands.h"
#include "tool/cli/cli_session.h"
#include "tool/cli/command_line.h"
#include "tool/cli/scan_progress.h"
#include "tool/scan/governor_scan.h"
#include "tool/scan/saved_port.h"

namespace {

std::string ParityName(uint8_t parity) {
  return parity == kParityEven ? "even" : parity == kParityOdd ? "odd" : "none";
}

void PrintFound(const FoundGovernor& g) {
  const ScanLine& l = g.line;
  std::printf("Port: %s\n", g.port.comNumber != 0 ? ("COM" + std::to_string(g.port.comNumber)).c_str() : "-");
  std::printf("Device: %s\n", g.port.device.c_str());
  std::printf("Settings: %u baud, 8 data bits, %s parity, %d stop bit%s, %s, slave address %d\n", l.baudRate,
              ParityName(l.parity).c_str(), l.stopBits, l.stopBits == 1 ? "" : "s",
              l.framing == ScanFraming::Rtu ? "RTU" : "ASCII", g.address);
  std::printf("Model: %s\nHardware: %s\nSoftware: %s\nKey: %s\n", qPrintable(g.identity.model),
              qPrintable(g.identity.hardware), qPrintable(g.identity.software), qPrintable(g.identity.key));
}

// The ports to try: the one named, or every one present.
bool PortsToTry(const CliOptions& options, std::vector<ScanPort>& ports) {
  if (options.scanPort.isEmpty()) {
    ports = FindScanPorts(ScanDeviceDir());
    if (!ports.empty()) return true;
    Complain(QStringLiteral("no serial port found: no COM1..COM9 entry and no adapter (serial/by-id, ttyUSB, "
                            "ttyACM, ttyS) in %1")
                 .arg(QString::fromStdString(ScanDeviceDir())));
    return false;
  }
  ports = {NamedScanPort(options.scanPort.toStdString())};
  return true;
}

// A running torvex lets go of its ports, so that they can be tried here.
void ReleaseServerPorts() {
  TorvexLink link;
  if (link.attachRunningServer()) link.releaseSerialPorts();
}

// A running torvex takes the saved settings for the port at once, as the Port menu gives them
// (it would otherwise write its own back into the settings file when it ends).
void TellServer(const QString& settingsPath, int16_t port) {
  TorvexLink link;
  if (!link.attachRunningServer()) return;
  ServerSerial serial(link);
  OpenSerialPort(serial, PortLineFor(settingsPath, port), port);
}

}  // namespace

int RunScan(const CliOptions& options) {
  ScanRequest request;
  if (!PortsToTry(options, request.ports)) return kExitFailed;
  request.filter = options.scanFilter;
  request.allAddresses = options.allAddresses;
  request.all = options.all;
  request.answerMs = options.answerMs;
  ReleaseServerPorts();

  const std::atomic<bool>& stop = CatchStopSignals();
  ScanProgressBar bar(stderr);
  GovernorScan scan(std::move(request));
  scan.onProgress = [&bar](const ScanProgress& progress) { bar.show(progress); };
  scan.onNote = [&bar](const std::string& note) {
    bar.finish();
    Complain(QString::fromStdString(note));
  };
  const std::vector<FoundGovernor> found = scan.run(stop);
  bar.finish();

  for (size_t i = 0; i < found.size(); ++i) {
    if (i > 0) std::printf("\n");
    PrintFound(found[i]);
  }
  std::fflush(stdout);
  if (scan.stopped()) Complain(QStringLiteral("scan stopped after %1 tries").arg(scan.tries()));
  if (found.empty()) {
    Complain(QStringLiteral("no governor answered (%1 tries)").arg(scan.tries()));
    return kExitFailed;
  }
  if (!options.save) return kExitOk;
  const QString settingsPath = ServerSettingsPath(QCoreApplication::applicationDirPath());
  const SavedPort saved = SaveFoundPort(found.front(), QString(), settingsPath);
  for (const QString& line : saved.notes) Complain(line);
  if (!saved.error.isEmpty()) {
    Complain(QStringLiteral("the port was not saved: %1").arg(saved.error));
    return kExitFailed;
  }
  TellServer(settingsPath, static_cast<int16_t>(saved.comNumber));
  return kExitOk;
}
