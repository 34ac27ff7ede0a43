// governor-sim: a Modbus governor on a pseudo-terminal published as a COM port, controlled
// by line commands on stdin.
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "sim/com_port_link.h"
#include "sim/control.h"
#include "sim/line_reader.h"
#include "sim/options.h"
#include "sim/pty_port.h"
#include "sim/slave_server.h"
#include "sim/program_setup.h"

namespace {

using sim::Clock;

// How often a hung-up line is retried, and the longest poll wait while it is down.
constexpr auto kRecoveryPause = std::chrono::milliseconds(100);

void answer(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// SIGINT, SIGTERM and SIGHUP arrive on a descriptor so that the loop can end cleanly.
int pollTimeoutMs(std::optional<Clock::duration> untilNextReply, bool lineUp) {
  using std::chrono::ceil;
  using std::chrono::milliseconds;
  // A wait of -1 makes poll block indefinitely while the line is up, and a due held-back reply
  // shortens it. Line up with a reply due in 2.3 ms gives ceil 3 ms; line down with a reply due in
  // 250 ms gives 100 ms.
  milliseconds wait = lineUp ? milliseconds(-1) : kRecoveryPause;
  if (untilNextReply) {
    const milliseconds reply = ceil<milliseconds>(*untilNextReply);
    wait = wait.count() < 0 ? reply : std::min(wait, reply);
  }
  return static_cast<int>(wait.count());
}

struct Simulator {
  sim::PtyPort& port;
  sim::SlaveServer& server;
  sim::Control& control;
  int signals;

  // Serves until end of input, `quit` or a stop signal.
  void run() {
    sim::LineReader input(STDIN_FILENO);
    bool lineUp = true;
    Clock::time_point nextRecovery{};
    for (;;) {
      // Replies held back by the late fault go out first on each pass, and the time until the next
      // one bounds the poll wait.
      const auto untilNextReply = server.sendDueReplies(Clock::now());
      pollfd fds[] = {{STDIN_FILENO, POLLIN, 0},
                      {lineUp ? port.lineFd() : -1, POLLIN, 0},
                      {port.watchFd(), POLLIN, 0},
                      {signals, POLLIN, 0}};
      if (poll(fds, std::size(fds), pollTimeoutMs(untilNextReply, lineUp)) < 0 && errno != EINTR) {
        return;
      }
      if (fds[3].revents) return;
      if (fds[0].revents) {
        const bool open = input.fill();
        while (auto line = input.nextLine()) {
          if (line->tooLong) {
            answer("err line too long");
            continue;
          }
          // Blank lines get no answer.
          if (line->text.find_first_not_of(" \t") == std::string::npos) continue;
          const sim::ControlAnswer result = control.execute(line->text, Clock::now());
          answer(result.text);
          if (result.quit) return;
        }
        // Lines already buffered are executed before end of input stops the loop.
        if (!open) return;
      }
      if (fds[2].revents) port.clientsChanged();
      if (fds[1].revents & POLLIN) {
        if (server.serveRequest(Clock::now()) == sim::SlaveServer::LineState::hungUp) {
          lineUp = false;
        }
      } else if (fds[1].revents & (POLLHUP | POLLERR)) {
        lineUp = false;
      }
      // Recovery is tried at most once per kRecoveryPause. nextRecovery starts at the clock's
      // epoch, so the first attempt is immediate.
      if (!lineUp && Clock::now() >= nextRecovery) {
        lineUp = port.recoverHangup();
        nextRecovery = Clock::now() + kRecoveryPause;
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  sim::Options options;
  std::string error;
  if (!sim::parseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "governor-sim: %s\n%s", error.c_str(), sim::usageText().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(sim::usageText().c_str(), stdout);
    return 0;
  }
  // With SIGPIPE ignored, a write to a line whose reader has gone fails with an error instead of
  // ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  // The returned descriptor is the one polled in run to notice a stop signal.
  const int signals = sim::blockStopSignals();
  auto port = sim::PtyPort::open(error);
  if (!port) {
    std::fprintf(stderr, "governor-sim: %s\n", error.c_str());
    return 1;
  }
  sim::Governor governor;
  // The governor is loaded from the chosen build before the server is created on the line.
  governor.load(*options.build, Clock::now());
  sim::Fault fault;
  auto server =
      sim::SlaveServer::create(port->lineFd(), governor, fault, options.lateDelay, options.slave, error);
  // The COM port is published only after the server exists, so a failure in either one leaves its
  // reason in error and ends with status 1.
  auto link = server ? sim::ComPortLink::publish(options.port, port->device(), error) : nullptr;
  if (!link) {
    std::fprintf(stderr, "governor-sim: %s\n", error.c_str());
    return 1;
  }
  sim::Control control(governor, fault, &server->traffic());
  // The ready line names the published port and the device, and goes to stdout like every control
  // answer.
  answer("ready " + link->name() + " " + port->device());
  Simulator{*port, *server, control, signals}.run();
  return 0;
}
