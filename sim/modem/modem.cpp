/*
 * Implements the modem's logic without touching a descriptor or the clock. Bytes from the computer
 * are echoed and gathered into lines ended by CR, and each line is run as AT commands; a dial
 * command moves the modem to Dialing with a due time. The program then calls finishDial once that
 * time passes, or drop or computerGone when the call ends, and these move the state between
 * Command, Dialing and Online. Result codes come back as text for the program to send.
 */
#include "sim/modem/modem.h"

#include <array>
#include <cctype>

namespace modem_sim {
namespace {

constexpr size_t kLongestCommandLine = 256;
// Characters allowed in a dial string after an optional T or P; anything else makes the dial
// answer ERROR.
constexpr std::string_view kDialCharacters = "0123456789*#,WwPpTt!@ -().";

struct OutcomeName {
  DialOutcome outcome;
  std::string_view name;
  std::string_view result;
};

// Each outcome with its control-channel name and the result code the modem sends when a dial ends
// that way.
constexpr std::array<OutcomeName, 6> kOutcomes = {{
    {DialOutcome::Connect, "connect", "CONNECT 9600"},
    {DialOutcome::Busy, "busy", "BUSY"},
    {DialOutcome::NoAnswer, "noanswer", "NO ANSWER"},
    {DialOutcome::NoCarrier, "nocarrier", "NO CARRIER"},
    {DialOutcome::NoDialtone, "nodialtone", "NO DIALTONE"},
    {DialOutcome::Error, "error", "ERROR"},
}};

const OutcomeName& entry(DialOutcome outcome) {
  for (const OutcomeName& known : kOutcomes) {
    if (known.outcome == outcome) return known;
  }
  // A value outside the table falls back to the connect entry.
  return kOutcomes[0];
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips the digits after a command letter; returns the position after them.
size_t skipDigits(const std::string& text, size_t pos) {
  while (pos < text.size() && isDigit(text[pos])) ++pos;
  return pos;
}

}  // namespace

std::optional<DialOutcome> outcomeNamed(std::string_view name) {
  for (const OutcomeName& known : kOutcomes) {
    if (known.name == name) return known.outcome;
  }
  return std::nullopt;
}

std::string_view outcomeName(DialOutcome outcome) { return entry(outcome).name; }

std::string resultText(std::string_view code) { return "\r\n" + std::string(code) + "\r\n"; }

std::string Modem::fromComputer(std::string_view bytes, Clock::time_point now) {
  std::string out;
  for (const char c : bytes) {
    if (state_ == State::Dialing) {
      state_ = State::Command;  // a key pressed while dialing cancels the call
      out += resultText("NO CARRIER");
      continue;
    }
    // In online mode the modem parses nothing.
    if (state_ != State::Command) break;
    if (echo_) out += c;
    // LF is echoed but not kept, so both CR LF and CR alone end a line.
    if (c == '\n') continue;
    if (c != '\r') {
      // A line longer than 256 characters is still gathered up to its CR, but it is then discarded
      // and answered with ERROR.
      if (line_.size() < kLongestCommandLine) {
        line_ += c;
      } else {
        lineTooLong_ = true;
      }
      continue;
    }
    const std::string line = std::move(line_);
    // line_ is cleared explicitly, because a moved-from string is valid but unspecified.
    line_.clear();
    if (lineTooLong_) {
      lineTooLong_ = false;
      out += resultText("ERROR");
      continue;
    }
    out += execute(line, now);
  }
  return out;
}

// One command line: "AT" and its commands. Lines that do not start with AT are not for the
// modem; they get no answer.
std::string Modem::execute(const std::string& line, Clock::time_point now) {
  const std::string text = upper(line);
  const size_t start = text.find("AT");
  // AT must be the first non-blank text: " at e0" runs, while "xat" gets no answer.
  if (start == std::string::npos || text.find_first_not_of(' ') != start) return "";
  size_t pos = start + 2;
  while (pos < text.size()) {
    const char command = text[pos++];
    switch (command) {
      case ' ': break;
      case 'D': {
        // The number is taken from the original line, not the upper-cased copy, and everything
        // after D counts as the number, so D ends the command line. "ATDT 555-1234" gives "T
        // 555-1234", and once the T is stripped, " 555-1234".
        std::string number = line.substr(pos);
        if (!number.empty() && (number[0] == 'T' || number[0] == 't' || number[0] == 'P' ||
                                number[0] == 'p')) {
          number.erase(0, 1);
        }
        if (number.empty() || number.find_first_not_of(kDialCharacters) != std::string::npos) {
          return resultText("ERROR");
        }
        number_ = number;
        state_ = State::Dialing;
        // The dial is answered dialDelay later. Until finishDial, the modem stays in Dialing and
        // sends no result.
        dialDue_ = now + dialDelay_;
        return "";
      }
      case 'E':
        // E alone, or E with any digit but 0, turns echo on, and E0 turns it off. The change
        // affects only later bytes, since this line was already echoed.
        echo_ = pos >= text.size() || text[pos] != '0';
        pos = skipDigits(text, pos);
        break;
      case 'Z':
        reset();
        pos = skipDigits(text, pos);
        break;
      // Accepted together with their digits and otherwise ignored.
      case 'H': case 'I': case 'L': case 'M': case 'Q': case 'V': case 'X':
        pos = skipDigits(text, pos);
        break;
      case '&':
        // & needs a letter after it. &F restores the defaults as Z does, and any other letter is
        // accepted with its digits.
        if (pos >= text.size() || !std::isalpha(static_cast<unsigned char>(text[pos]))) {
          return resultText("ERROR");
        }
        if (text[pos] == 'F') reset();
        pos = skipDigits(text, pos + 1);
        break;
      case 'S': {  // S<n>=<v> or S<n>?: registers are accepted and not kept
        const size_t after = skipDigits(text, pos);
        // S needs a number and then at least one more character. With S7? the ? is skipped; with
        // S0=1, any character other than ? is passed over as = would be, and so are the digits
        // after it.
        if (after == pos || after >= text.size()) return resultText("ERROR");
        pos = text[after] == '?' ? after + 1 : skipDigits(text, after + 1);
        break;
      }
      default: return resultText("ERROR");
    }
  }
  return resultText("OK");
}

void Modem::reset() { echo_ = true; }

std::optional<Clock::time_point> Modem::dialDue() const {
  if (state_ != State::Dialing) return std::nullopt;
  return dialDue_;
}

std::string Modem::finishDial(bool farEndReachable) {
  if (state_ != State::Dialing) return "";
  // Outcome Busy gives BUSY and Command whatever the far end does. Connect with the far end
  // unreachable gives NO CARRIER and Command.
  const bool connects = outcome_ == DialOutcome::Connect && farEndReachable;
  state_ = connects ? State::Online : State::Command;
  if (outcome_ == DialOutcome::Connect && !farEndReachable) return resultText("NO CARRIER");
  return resultText(entry(outcome_).result);
}

std::string Modem::drop() {
  // Returns an empty string when idle, so the caller can send the result on in every case.
  if (state_ == State::Command) return "";
  state_ = State::Command;
  return resultText("NO CARRIER");
}

// Unlike drop, this returns nothing, and it also clears the partial command line and resets echo.
void Modem::computerGone() {
  state_ = State::Command;
  line_.clear();
  lineTooLong_ = false;
  reset();
}

}  // namespace modem_sim
