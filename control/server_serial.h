// Serial1 over torvex: Open() sends the open-channel request for Port with the settings, through
// the link shared with Ostrel1. When no server is reached yet, the request is remembered and
// sent once one is (Connect, or the next transaction). The server's answer raises opened(), or
// openFailed(305) when the channel could not be opened.
#pragma once

#include "control/serial.h"

class TorvexLink;

class ServerSerial : public Serial {
  Q_OBJECT

 public:
  explicit ServerSerial(TorvexLink& link, QObject* parent = nullptr);

  // A Port outside 1..9 is refused at once: openFailed(305), queued to the event loop.
  void Open() override;

 private:
  TorvexLink& link_;
};
