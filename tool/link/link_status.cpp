/*
 * Maps result codes to status text and a link-error flag through checks made in a fixed order. It
 * also picks the result of the control's last transaction and supplies the help box text.
 */
#include "tool/link/link_status.h"

#include "control/ostrel.h"

namespace {

constexpr int16_t kSlaveTimeout = 263;
constexpr int16_t kLastExceptionCode = 254;
constexpr int16_t kPortLost = 273;       // the port device failed or vanished
constexpr int16_t kReplyMismatch = 274;  // a reply that does not answer its request

}  // namespace

LinkStatus LinkStatusFor(int16_t code, int16_t port, const QString& openFailure) {
  const QString portName = QStringLiteral("COM%1").arg(port);
  if (code == 0) return {true, QStringLiteral("OK"), false};
  // This covers 1..254 and, since the code is signed, negative codes as well.
  if (code < 255) return {true, QStringLiteral("Slave Device Exception Response"), false};
  // 263, 273 and 274 are tested before the "< 300" range, so they get their own text. Any other
  // code from 255 to 299, such as 280, is reported as a CRC error and counts as a link error.
  if (code == kSlaveTimeout) return {true, QStringLiteral("Slave Device Timeout"), true};
  if (code == kPortLost) {
    const QString text = QStringLiteral("port lost (adapter unplugged?)");
    // Port 2 gives "COM2: port lost (adapter unplugged?)". Port 0 gives the text with no port
    // name.
    return {true, port > 0 ? portName + QStringLiteral(": ") + text : text, true};
  }
  if (code == kReplyMismatch) return {true, QStringLiteral("Reply does not answer the request"), true};
  if (code < 300) return {true, QStringLiteral("CRC Error in Slave Response"), true};
  switch (code) {
    case 301: return {true, QStringLiteral("OCX Failure"), true};
    case 302: return {true, QStringLiteral("Modbus Msg Overrun"), false};
    case 303: return {true, QStringLiteral("Invalid Data Length"), false};
    case 304: return {true, QStringLiteral("Invalid Point Address"), false};
    case 305:
      if (openFailure.isEmpty()) return {true, QStringLiteral("Invalid Serial Port"), true};
      // For example, port 3 with a reason gives "cannot open COM3: " followed by that reason.
      return {true, QStringLiteral("cannot open %1: %2").arg(portName, openFailure), true};
    case 306: return {true, QStringLiteral("Invalid Node Address"), false};
    case 307: return {true, QStringLiteral("Invalid Data Index"), false};
    // A default LinkStatus has shown false, so the caller leaves the screen as it is.
    default: return {};  // 300 and 308 and above: nothing is shown
  }
}

int16_t LinkResultCode(const Ostrel& link) {
  // The unsigned comparison treats a negative error code as set, so -1 (0xFFFF) wins over the
  // result code. Only an error code of 0 falls back to ResultCode.
  return static_cast<uint16_t>(link.errorCode()) > 0 ? link.errorCode() : link.resultCode();
}

bool IsSlaveException(int16_t code) { return code >= 1 && code <= kLastExceptionCode; }

QString CommErrorHelpText() {
  return QStringLiteral(
      "\tCommunications Error.\r\n"
      "\r\n"
      "\tIs the serial cable connected?\r\n"
      "\tIs the serial cable wired correctly?\r\n"
      "\tIs the correct COMM Port selected?\r\n"
      "\tIs the TLV powered?");
}
