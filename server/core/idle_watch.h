// What a torvex started hidden by a link control does when nobody uses it: it gives the serial
// ports back to other programs after a short while, and ends once no client window has lived for
// a longer one. A later request opens the port again, and a later client starts a new torvex.
#pragma once

#include <chrono>

#include "server/core/modbus_channel.h"

namespace torvex {

class ServerCore;

class IdleWatch {
 public:
  using Clock = CModbusChannel::Clock;

  struct Times {
    Clock::duration portIdle;  // a serial port unused this long is closed
    Clock::duration exitIdle;  // no client window this long: the server ends
  };
  static constexpr int kDefaultPortIdleSeconds = 10;
  static constexpr int kDefaultExitIdleSeconds = 60;
  // How often check() is meant to run.
  static constexpr int kCheckIntervalMs = 1000;

  // The defaults, or the whole seconds in $TORVEX_PORT_IDLE_SECONDS and
  // $TORVEX_EXIT_IDLE_SECONDS (a value that is not a count of 1 or more is ignored).
  static Times fromEnvironment();

  IdleWatch(ServerCore& server, Times times, Clock::time_point start);

  // One look at `now`: closes the serial ports unused for portIdle; true when no client window
  // has lived for exitIdle (the server is to end). `clientWindowLives` tells whether another
  // process has a live window now.
  bool check(Clock::time_point now, bool clientWindowLives);

 private:
  ServerCore& server_;
  Times times_;
  Clock::time_point lastClientSeen_;
};

}  // namespace torvex
