/*
 * Makes a scanned governor's port the remembered one in three steps, each run only when the one
 * before succeeded. First a COM1..COM4 number is picked, or a new COM entry is linked to the
 * device. Then that port's record in the settings file gets the line settings, and finally the
 * port number is written to the COM-port file. The first failure leaves its message in error and
 * comNumber at 0. A COM entry made in the first step stays even when a later step fails.
 */
#include "tool/scan/saved_port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "platform/runtime.h"
#include "server/core/settings_file.h"
#include "tool/files/safe_write.h"
#include "tool/link/comm_port_file.h"

namespace {

constexpr int kLastMenuPort = 4;
constexpr uint8_t kDataBits = 8;
constexpr uint8_t kTwoStopBits = 2;

// For example, n = 3 gives "<COM-port folder>/COM3".
QString EntryPath(int n) { return QString::fromStdString(platform::comPortDir()) + QStringLiteral("/COM%1").arg(n); }

// The COMn (1..4) that names the device, creating an entry when none does.
int MenuPortFor(const FoundGovernor& found, SavedPort& saved) {
  // A device already named by COM5..COM9 is outside the menu, so it gets a new entry like an
  // unnamed one.
  if (found.port.comNumber >= 1 && found.port.comNumber <= kLastMenuPort) return found.port.comNumber;
  for (int n = 1; n <= kLastMenuPort; ++n) {
    const QString entry = EntryPath(n);
    // A dangling link is not reported by exists(), so isSymLink() keeps it from being taken as
    // free and overwritten.
    if (QFileInfo(entry).isSymLink() || QFileInfo::exists(entry)) continue;
    if (!QDir().mkpath(QFileInfo(entry).path()) ||
        !QFile::link(QString::fromStdString(found.port.device), entry)) {
      saved.error = QStringLiteral("cannot create the COM%1 entry %2 for %3").arg(n).arg(entry,
                                                                                    QString::fromStdString(found.port.device));
      return 0;
    }
    saved.notes << QStringLiteral("COM%1 now names %2 (%3)").arg(n).arg(QString::fromStdString(found.port.device), entry);
    return n;
  }
  saved.error = QStringLiteral("COM1 to COM4 all have entries in %1; link one of them to %2 to remember this port")
                    .arg(QString::fromStdString(platform::comPortDir()), QString::fromStdString(found.port.device));
  return 0;
}

QString SaveLineSettings(const FoundGovernor& found, int port, const QString& settingsPath) {
  // When the file cannot be loaded, every record starts from the defaults; otherwise the other
  // records and this record's other fields are kept as they were.
  const std::optional<torvex::SettingsFileContents> existing = torvex::loadSettingsFile(settingsPath.toStdString());
  torvex::SettingsFileContents contents = existing.value_or(torvex::SettingsFileContents{});
  if (!existing) contents.ports.fill(torvex::defaultChannelConfig());
  // Ports 1..4 map to records 0..3.
  torvex::ChannelConfig& record = contents.ports[static_cast<size_t>(port - 1)];
  record.serial.baudRate = found.line.baudRate;
  record.serial.parity = found.line.parity;
  // Two stop bits are stored as 2; one stop bit is stored as 0.
  record.serial.stopBits = found.line.stopBits == 2 ? kTwoStopBits : 0;
  record.serial.dataBits = kDataBits;
  record.serial.ctsFlow = 0;
  record.serial.dsrFlow = 0;
  record.isRtu = found.line.framing == ScanFraming::Rtu ? 1 : 0;
  if (!QDir().mkpath(QFileInfo(settingsPath).path())) {
    return QStringLiteral("cannot create the folder of %1").arg(settingsPath);
  }
  const std::vector<uint8_t> bytes = torvex::encodeSettings(contents);
  // Returns the write's error message, which is empty on success, as SaveFoundPort checks.
  return WriteFileReplacing(settingsPath, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<qsizetype>(bytes.size())));
}

}  // namespace

SavedPort SaveFoundPort(const FoundGovernor& found, const QString& commPortDir, const QString& settingsPath) {
  SavedPort saved;
  const int port = MenuPortFor(found, saved);
  if (port == 0) return saved;
  saved.error = SaveLineSettings(found, port, settingsPath);
  if (!saved.error.isEmpty()) return saved;
  if (!WriteCommPortFile(commPortDir, static_cast<int16_t>(port), saved.error)) return saved;
  saved.comNumber = port;
  saved.notes << QStringLiteral("COM%1 is now the remembered port (%2), with %3 in %4")
                     .arg(port)
                     .arg(CommPortFilePath(commPortDir), QString::fromStdString(LineText(found.line)), settingsPath);
  // The saving still counts as a success; only a note is added.
  if (found.address != 1) {
    saved.notes << QStringLiteral("the governor answers as slave %1; kelmora addresses slave 1 when it starts, "
                                  "so set the governor to address 1 or find it again with scan")
                       .arg(found.address);
  }
  return saved;
}
