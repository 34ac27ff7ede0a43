// A data modem as the computer sees it on its serial line: Hayes commands in command mode
// (echo, verbose result codes), a dial that is answered after a delay with the chosen outcome,
// and online mode, in which the line is joined to the far end. Pure logic: the program moves
// the bytes and keeps the time.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace modem_sim {

using Clock = std::chrono::steady_clock;

enum class DialOutcome { Connect, Busy, NoAnswer, NoCarrier, NoDialtone, Error };

// "connect", "busy", "noanswer", "nocarrier", "nodialtone", "error".
std::optional<DialOutcome> outcomeNamed(std::string_view name);
std::string_view outcomeName(DialOutcome outcome);

class Modem {
 public:
  enum class State { Command, Dialing, Online };

  explicit Modem(std::chrono::milliseconds dialDelay) : dialDelay_(dialDelay) {}

  State state() const { return state_; }
  DialOutcome outcome() const { return outcome_; }
  void setOutcome(DialOutcome outcome) { outcome_ = outcome; }
  const std::string& dialedNumber() const { return number_; }

  // Bytes from the computer in command or dialing mode; returns what the modem sends back (the
  // echo and the result codes). Any byte while dialing cancels the dial.
  std::string fromComputer(std::string_view bytes, Clock::time_point now);

  // When the dial in progress is to be answered.
  std::optional<Clock::time_point> dialDue() const;
  // Answers the dial that is due. A dial that would connect gets NO CARRIER when the far end
  // cannot be reached. Returns the result code to send.
  std::string finishDial(bool farEndReachable);

  // The call ends from the far end (or by the operator): NO CARRIER, back to command mode.
  // Empty when there was no call.
  std::string drop();
  // The computer let go of the line (closed its port, so DTR dropped): the call, or the dial,
  // ends without a word, and the settings return to their defaults.
  void computerGone();

 private:
  std::string execute(const std::string& line, Clock::time_point now);
  void reset();

  std::chrono::milliseconds dialDelay_;
  DialOutcome outcome_ = DialOutcome::Connect;
  State state_ = State::Command;
  bool echo_ = true;
  std::string line_;
  bool lineTooLong_ = false;
  std::string number_;
  Clock::time_point dialDue_{};
};

// A result code as sent in verbose form: CR LF text CR LF.
std::string resultText(std::string_view code);

}  // namespace modem_sim
