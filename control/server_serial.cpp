/*
 * Opens a serial channel over the link shared with Ostrel1: Open checks Port and hands the
 * channel's open record to the link, and the constructor turns each openReplied of the link into
 * opened() or openFailed(305).
 */
#include "control/server_serial.h"

#include <QTimer>

#include "control/control_errors.h"
#include "control/open_record.h"
#include "control/torvex_link.h"

ServerSerial::ServerSerial(TorvexLink& link, QObject* parent) : Serial(parent), link_(link) {
  connect(&link_, &TorvexLink::openReplied, this, [this](int, bool ok) {
    if (ok) {
      emit opened();
    } else {
      emit openFailed(control_error::kInvalidSerialPort);
    }
  });
}

void ServerSerial::Open() {
  if (Port < torvex::protocol::kFirstSerialChannel || Port > torvex::protocol::kLastSerialChannel) {
    QTimer::singleShot(0, this, [this] { emit openFailed(control_error::kInvalidSerialPort); });
    return;
  }
  link_.requestOpen(OpenRecordFor(*this));
}
