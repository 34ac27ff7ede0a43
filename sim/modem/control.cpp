/*
 * Splits one control line into a command word and an argument, then reads or changes the modem's
 * state and returns the text to print, with flags for main to act on. drop only sets its flag
 * here; the program itself calls Modem::drop and closes the far end.
 */
#include "sim/modem/control.h"

namespace modem_sim {
namespace {

// The first word of `line` and the rest, both without surrounding blanks.
std::pair<std::string_view, std::string_view> split(std::string_view line) {
  // Blanks include CR, so a line ending in CR LF splits cleanly. An all-blank line gives an empty
  // view, which no command name equals.
  const auto trim = [](std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return std::string_view();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
  };
  const std::string_view text = trim(line);
  const size_t blank = text.find_first_of(" \t");
  if (blank == std::string_view::npos) return {text, {}};
  // "  answer   busy " gives ("answer", "busy").
  return {text.substr(0, blank), trim(text.substr(blank))};
}

}  // namespace

ControlAnswer executeControl(std::string_view line, Modem& modem) {
  const auto [command, argument] = split(line);
  if (command == "answer") {
    const auto outcome = outcomeNamed(argument);
    // Accepted names are those in the modem's outcome table; anything else leaves the outcome
    // unchanged.
    if (!outcome) return {"err usage: answer connect|busy|noanswer|nocarrier|nodialtone|error"};
    modem.setOutcome(*outcome);
    return {"ok answer " + std::string(argument)};
  }
  if (command == "drop") {
    // With no call or dial there is nothing to drop; otherwise the answer only asks main to drop
    // it.
    if (modem.state() == Modem::State::Command) return {"err no call"};
    return {"ok dropped", false, true};
  }
  if (command == "state") {
    switch (modem.state()) {
      case Modem::State::Command: return {"ok command"};
      case Modem::State::Dialing: return {"ok dialing " + modem.dialedNumber()};
      case Modem::State::Online: return {"ok online " + modem.dialedNumber()};
    }
  }
  if (command == "quit") return {"ok bye", true};
  return {"err unknown command " + std::string(command)};
}

}  // namespace modem_sim
