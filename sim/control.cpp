/*
 * Splits one control line into words and dispatches on the first word. Each command acts on the
 * shared Governor, the Fault setting or the line's traffic counters, and the result is a single
 * answer line. Numbers must fill the whole word. Every get or set range is checked with
 * Governor::exists before anything is touched. A set parses all of its values before storing any,
 * so one bad value leaves every register unchanged.
 */
#include "sim/control.h"

#include <charconv>
#include <vector>

namespace sim {
namespace {

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t\r", pos);
    if (start == std::string_view::npos) break;
    // The last word has no separator after it, so find_first_of returns npos and min clamps it to
    // the line end. Because CR is a separator, a CR LF line ending adds no extra word.
    const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
    words.push_back(line.substr(start, end - start));
    pos = end;
  }
  return words;
}

template <typename T>
bool parseNumber(std::string_view text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Both success and full consumption are required. "12x" and an empty word fail, and so does a
  // value outside T's range, which from_chars reports as result_out_of_range.
  return error == std::errc() && end == text.data() + text.size();
}

ControlAnswer err(std::string reason) { return {"err " + std::move(reason)}; }

// A register value as the technician types it: -32768..65535.
bool parseRegisterValue(std::string_view text, uint16_t& out) {
  int value = 0;
  if (!parseNumber(text, value) || value < -32768 || value > 65535) return false;
  // Negative input wraps to the two's-complement register value: -1 is stored as 65535 and -32768
  // as 32768.
  out = static_cast<uint16_t>(value);
  return true;
}

struct FaultName {
  std::string_view name;
  FaultKind kind;
};
constexpr FaultName kFaultNames[] = {
    {"none", FaultKind::none},         {"silent", FaultKind::silent},
    {"late", FaultKind::late},         {"badcrc", FaultKind::badCrc},
    {"exception", FaultKind::exception}, {"wrongslave", FaultKind::wrongSlave},
    {"lagging", FaultKind::lagging},
};

}  // namespace

ControlAnswer Control::execute(std::string_view line, Clock::time_point now) {
  const std::vector<std::string_view> words = splitWords(line);
  if (words.empty()) return err("empty command");
  const std::string_view command = words[0];

  if (command == "get" || command == "set") {
    const bool isGet = command == "get";
    if (words.size() < 2 || (isGet && words.size() > 3) || (!isGet && words.size() < 3)) {
      return err(isGet ? "usage: get <register> [count]" : "usage: set <register> <value>...");
    }
    const auto ref = parseRegisterNumber(words[1]);
    if (!ref) return err("bad register number '" + std::string(words[1]) + "'");
    // For set, this is the number of values typed after the register. For get, it is replaced
    // below by 1 or by the typed count.
    auto count = static_cast<uint32_t>(words.size() - 2);
    if (isGet) {
      count = 1;
      if (words.size() == 3 && (!parseNumber(words[2], count) || count == 0)) {
        return err("bad count '" + std::string(words[2]) + "'");
      }
    }
    if (!governor_.exists(ref->table, ref->address, count)) {
      return err("register " + std::string(words[1]) + " (count " + std::to_string(count) +
                 ") does not exist on this governor");
    }
    if (isGet) {
      // Live registers are brought up to now so that a get reports the current engine state.
      governor_.refresh(now);
      std::string text = "ok";
      for (uint32_t i = 0; i < count; ++i) {
        // address + i cannot leave the table, because exists already checked address .. address +
        // count - 1.
        text += ' ' + std::to_string(governor_.get(ref->table, static_cast<uint16_t>(ref->address + i)));
      }
      return {text};
    }
    std::vector<uint16_t> values(count);
    for (uint32_t i = 0; i < count; ++i) {
      if (!parseRegisterValue(words[2 + i], values[i])) {
        return err("bad value '" + std::string(words[2 + i]) + "'");
      }
    }
    // This loop is reached only after every value above has parsed.
    for (uint32_t i = 0; i < count; ++i) {
      governor_.set(ref->table, static_cast<uint16_t>(ref->address + i), values[i], now);
    }
    return {"ok"};
  }

  if (command == "model") {
    const GovernorBuild* build = words.size() == 2 ? findBuild(words[1]) : nullptr;
    if (!build) return err("usage: model " + std::string(buildNames()));
    governor_.load(*build, now);
    return {"ok model " + std::string(build->name)};
  }

  if (command == "refuse") {
    const auto ref = words.size() == 3 ? parseRegisterNumber(words[1]) : std::nullopt;
    uint32_t count = 0;
    // Only holding registers can be refused. The count has no upper bound here; Governor::refuse
    // stops at the table end.
    if (!ref || ref->table != Table::holdingRegisters || !parseNumber(words[2], count) || count == 0) {
      return err("usage: refuse <holding register> <count>");
    }
    governor_.refuse(ref->address, count);
    return {"ok refuse " + std::string(words[1]) + " " + std::to_string(count)};
  }

  if (command == "fault") {
    for (const FaultName& f : kFaultNames) {
      // The loop looks for the entry named by the second word. A wrong word count, or an exception
      // code outside 1..255, breaks out to the usage error, and so does a name that matches
      // nothing.
      if (words.size() < 2 || words[1] != f.name) continue;
      const bool needsCode = f.kind == FaultKind::exception;
      unsigned code = 0;
      if (words.size() != (needsCode ? 3u : 2u) ||
          (needsCode && (!parseNumber(words[2], code) || code < 1 || code > 255))) {
        break;
      }
      // The code stays 0 for every kind except exception.
      fault_ = Fault{f.kind, static_cast<uint8_t>(code)};
      return {"ok fault " + std::string(f.name) + (needsCode ? " " + std::to_string(code) : "")};
    }
    return err("usage: fault none|silent|late|badcrc|exception <1..255>|wrongslave|lagging");
  }

  if (command == "traffic") {
    if (words.size() != 1) return err("usage: traffic");
    if (!traffic_) return err("no line");
    return {"ok requests " + std::to_string(traffic_->requestsHeard) + " held " +
            std::to_string(traffic_->repliesHeld)};
  }

  // The quit flag tells the caller to stop reading commands.
  if (command == "quit") return {"ok bye", true};
  return err("unknown command '" + std::string(command) + "'");
}

}  // namespace sim
