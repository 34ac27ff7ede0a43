// modem-sim: a data modem on a pseudo-terminal published as a COM port. It answers Hayes
// commands and, once a dial connects, joins the line to the governor simulator's COM port.
// Controlled by line commands on stdin (control.h).
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/runtime.h"
#include "platform/serial_port.h"
#include "sim/com_port_link.h"
#include "sim/line_reader.h"
#include "sim/modem/control.h"
#include "sim/modem/options.h"
#include "sim/pty_port.h"
#include "sim/program_setup.h"

namespace {

using modem_sim::Clock;
using modem_sim::Modem;

// Passed as the timeout of each write to the far end's COM port.
constexpr int kFarEndWriteMs = 1000;

void answer(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

class Simulator {
 public:
  Simulator(sim::PtyPort& port, Modem& modem, int farEndPort, int signals)
      : port_(port), modem_(modem), farEndPort_(farEndPort), signals_(signals) {}

  // Serves until end of input, `quit` or a stop signal.
  void run() {
    sim::LineReader input(STDIN_FILENO);
    for (;;) {
      // The far end is polled only while online; otherwise farEnd_ may be closed, and -1 makes
      // poll skip the entry.
      const bool online = modem_.state() == Modem::State::Online;
      pollfd fds[] = {{STDIN_FILENO, POLLIN, 0},
                      {port_.lineFd(), POLLIN, 0},
                      {port_.watchFd(), POLLIN, 0},
                      {online ? farEnd_.fd() : -1, POLLIN, 0},
                      {signals_, POLLIN, 0}};
      // poll wakes when the dial is due, and with no dial pending it waits indefinitely.
      if (poll(fds, std::size(fds), untilDialDueMs()) < 0 && errno != EINTR) return;
      if (fds[4].revents) return;
      // Control commands are handled before line traffic in the same pass.
      if (fds[0].revents && !takeCommands(input)) return;
      if (fds[2].revents) watchComputer();
      if (fds[1].revents & POLLIN) fromComputer();
      // The events are passed along so that a hang-up can be told apart from an empty read.
      if (fds[3].revents) fromFarEnd(fds[3].revents);
      const auto due = modem_.dialDue();
      // The dial is finished once its time has come, whether poll woke for it or for other
      // traffic.
      if (due && Clock::now() >= *due) finishDial();
    }
  }

 private:
  // Milliseconds until the dial is due, rounded up so poll does not wake early and spin; an
  // overdue dial gives 0. With 2.1 ms left, this gives 3.
  int untilDialDueMs() const {
    const auto due = modem_.dialDue();
    if (!due) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
    return static_cast<int>(std::max<long>(left.count(), 0));
  }

  // False when the simulator is to stop.
  bool takeCommands(sim::LineReader& input) {
    const bool open = input.fill();
    while (auto line = input.nextLine()) {
      if (line->tooLong) {
        answer("err line too long");
        continue;
      }
      if (line->text.find_first_not_of(" \t") == std::string::npos) continue;
      const modem_sim::ControlAnswer result = modem_sim::executeControl(line->text, modem_);
      // The modem's NO CARRIER goes to the computer before the ok answer reaches stdout.
      if (result.drop) hangUp(modem_.drop());
      answer(result.text);
      if (result.quit) return false;
    }
    return open;
  }

  // The computer closing its port (the last opener) drops DTR: the modem hangs up.
  void watchComputer() {
    // Only a rise in the count of last-client closes means the computer let go; other client
    // changes leave the call as it is.
    const unsigned closesBefore = port_.lastClientCloses();
    port_.clientsChanged();
    if (port_.lastClientCloses() == closesBefore) return;
    modem_.computerGone();
    closeFarEnd();
  }

  void fromComputer() {
    char bytes[512];
    const ssize_t got = ::read(port_.lineFd(), bytes, sizeof bytes);
    if (got <= 0) return;
    const size_t count = static_cast<size_t>(got);
    // Online, bytes pass straight to the far end without the modem reading them. In command or
    // dialing mode the modem parses them, and its echo or result codes go back.
    if (modem_.state() == Modem::State::Online) {
      farEnd_.write(reinterpret_cast<const uint8_t*>(bytes), count, kFarEndWriteMs);
      return;
    }
    toComputer(modem_.fromComputer(std::string_view(bytes, count), Clock::now()));
  }

  void fromFarEnd(short events) {
    uint8_t bytes[512];
    const ssize_t got = ::read(farEnd_.fd(), bytes, sizeof bytes);
    // A read that returns no data without HUP or ERR leaves the call up.
    if (got > 0) {
      toComputer(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(got)));
    } else if ((events & (POLLHUP | POLLERR)) != 0) {
      hangUp(modem_.drop());  // the far end is gone: the carrier with it
    }
  }

  void finishDial() {
    bool reachable = true;
    // The far end's COM port is opened only when the dial is to connect; if it cannot be opened,
    // the modem answers NO CARRIER.
    if (modem_.outcome() == modem_sim::DialOutcome::Connect) {
      reachable = farEnd_.open(platform::resolveComPort(farEndPort_));
    }
    toComputer(modem_.finishDial(reachable));
    // Any outcome other than a connection leaves the far end closed.
    if (modem_.state() != Modem::State::Online) closeFarEnd();
  }

  void hangUp(const std::string& result) {
    closeFarEnd();
    toComputer(result);
  }

  void closeFarEnd() { farEnd_.close(); }

  // Writes all of text, retrying after EINTR. A failed or zero write drops the rest.
  void toComputer(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t put = ::write(port_.lineFd(), text.data() + done, text.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      done += static_cast<size_t>(put);
    }
  }

  sim::PtyPort& port_;
  Modem& modem_;
  int farEndPort_;
  int signals_;
  platform::SerialPort farEnd_;
};

}  // namespace

int main(int argc, char** argv) {
  modem_sim::Options options;
  std::string error;
  if (!modem_sim::parseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "modem-sim: %s\n%s", error.c_str(), modem_sim::usageText().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(modem_sim::usageText().c_str(), stdout);
    return 0;
  }
  std::signal(SIGPIPE, SIG_IGN);
  const int signals = sim::blockStopSignals();
  auto port = sim::PtyPort::open(error);
  // The port is published only if the pseudo-terminal opened; either failure leaves its reason in
  // error.
  auto link = port ? sim::ComPortLink::publish(options.port, port->device(), error) : nullptr;
  if (!link) {
    std::fprintf(stderr, "modem-sim: %s\n", error.c_str());
    return 1;
  }
  // Dials wait dialDelay before they are answered, and end with options.answer until an answer
  // command changes it.
  Modem modem(options.dialDelay);
  modem.setOutcome(options.answer);
  answer("ready " + link->name() + " " + port->device());
  // options.line is the COM port number the far end is opened on when a dial connects.
  Simulator(*port, modem, options.line, signals).run();
  return 0;
}
