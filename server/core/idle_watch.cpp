/*
 * Closes serial ports that have been idle too long and tells the server when it has gone without
 * clients long enough to exit. Both idle times may be set from the environment.
 */
#include "server/core/idle_watch.h"

#include <cstdlib>

#include "server/core/server_core.h"

namespace torvex {

namespace {

std::chrono::seconds secondsFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  // An unset or empty variable falls back to the default.
  if (text == nullptr || *text == '\0') return std::chrono::seconds(fallback);
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // The accepted range is 1 second to one day (86400). Anything else, including trailing text such
  // as "30s", gives the fallback.
  if (*end != '\0' || value < 1 || value > 24L * 3600) return std::chrono::seconds(fallback);
  return std::chrono::seconds(value);
}

}  // namespace

IdleWatch::Times IdleWatch::fromEnvironment() {
  return Times{secondsFromEnvironment("TORVEX_PORT_IDLE_SECONDS", kDefaultPortIdleSeconds),
               secondsFromEnvironment("TORVEX_EXIT_IDLE_SECONDS", kDefaultExitIdleSeconds)};
}

IdleWatch::IdleWatch(ServerCore& server, Times times, Clock::time_point start)
    : server_(server), times_(times), lastClientSeen_(start) {}

bool IdleWatch::check(Clock::time_point now, bool clientWindowLives) {
  for (int port = protocol::kFirstSerialChannel; port <= protocol::kLastSerialChannel; ++port) {
    // Only channels kFirstSerialChannel through kLastSerialChannel are checked, and each decides
    // its own idleness.
    server_.channel(port).closeIfIdle(now, times_.portIdle);
  }
  if (clientWindowLives) lastClientSeen_ = now;
  // The exit countdown restarts each time a client window is seen. For example, with exitIdle at
  // 300 s and the last client seen at 100 s, check returns true from 400 s on.
  return now - lastClientSeen_ >= times_.exitIdle;
}

}  // namespace torvex
