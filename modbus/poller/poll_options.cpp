/*
 * Parses brennix-poll's command line into a PollRequest. A Words cursor walks argv after the
 * program name, and each option takes its value through parseInto, chooseInto, parseTcpTarget or
 * list. The first failure is kept in Words::error, and that ends the main loop. parseOptions then
 * checks how the options combine and builds the ModbusRequest, either from a five-digit register
 * number through requestForRegister or from the raw --function, --start and --count. Finally it
 * checks that every value to write fits the width of its register.
 */
#include "poll_options.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace poller {
namespace {

template <typename T>
std::optional<T> number(std::string_view text, T minimum, T maximum) {
  // from_chars parses base 10 and must consume the whole text. It returns nullopt when T
  // overflows, when a sign is given for an unsigned T, when characters trail, or when the value
  // lies outside [minimum, maximum]; "12x" fails because end stops at 'x'.
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum) {
    return std::nullopt;
  }
  return value;
}

struct Choice {
  std::string_view name;
  int value;
};

// Names must match exactly, case included, and the first matching entry wins.
std::optional<int> choose(std::string_view text, std::initializer_list<Choice> choices) {
  for (const Choice& c : choices) {
    if (c.name == text) return c.value;
  }
  return std::nullopt;
}

// Only words longer than two characters that start with "--" count as options, so "-h", "-v", "-5"
// and a bare "--" can all be taken as values.
bool isOption(std::string_view arg) { return arg.size() > 2 && arg.substr(0, 2) == "--"; }

// Reads argv one word at a time and remembers the first complaint.
class Words {
 public:
  Words(int argc, char** argv) : args_(argv + 1, argv + argc) {}
  bool done() const { return next_ >= args_.size(); }
  std::string_view take() { return args_[next_++]; }
  // value never consumes a following option, so "--slave --verbose" reports "--slave needs a
  // value" rather than taking --verbose as the value.
  std::optional<std::string_view> value(std::string_view option) {
    if (done() || isOption(args_[next_])) {
      fail(std::string(option) + " needs a value");
      return std::nullopt;
    }
    return take();
  }
  // The words up to the next option.
  std::vector<std::string_view> list() {
    // Stops at the next option or at the end without failing, so the list can come back empty.
    std::vector<std::string_view> words;
    while (!done() && !isOption(args_[next_])) words.push_back(take());
    return words;
  }
  void fail(std::string message) {
    // Only the first message is kept; a later fail, such as one from a check after the loop,
    // cannot replace it.
    if (error.empty()) error = std::move(message);
  }
  std::string error;

 private:
  std::vector<std::string_view> args_;
  std::size_t next_ = 0;
};

// On any failure out is left as it was. The message states the range, e.g. "--port takes 1..9, not
// '12'".
template <typename T>
void parseInto(Words& words, std::string_view option, T minimum, T maximum, T& out) {
  const auto text = words.value(option);
  if (!text) return;
  const auto value = number<T>(*text, minimum, maximum);
  if (!value) {
    words.fail(std::string(option) + " takes " + std::to_string(minimum) + ".." +
               std::to_string(maximum) + ", not '" + std::string(*text) + "'");
    return;
  }
  out = *value;
}

template <typename T>
void chooseInto(Words& words, std::string_view option, std::initializer_list<Choice> choices, T& out) {
  const auto text = words.value(option);
  if (!text) return;
  const auto value = choose(*text, choices);
  if (!value) {
    std::string names;
    // The choices are joined with "|" in table order, giving "--stop-bits takes 1|1.5|2".
    for (const Choice& c : choices) names += (names.empty() ? "" : "|") + std::string(c.name);
    words.fail(std::string(option) + " takes " + names);
    return;
  }
  // The int from the table is cast to the type of the target field.
  out = static_cast<T>(*value);
}

bool parseValues(Words& words, const std::vector<std::string_view>& texts, std::vector<int64_t>& out) {
  for (std::string_view text : texts) {
    // The range accepted here covers both widths, from the int32 minimum to the uint32 maximum;
    // the real width of each register is checked later in valuesFit, once the framing and function
    // are known.
    const auto value = number<int64_t>(text, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<uint32_t>::max());
    if (!value) {
      words.fail("bad value '" + std::string(text) + "'");
      // Stops at the first bad word; the values before it have already been appended.
      return false;
    }
    out.push_back(*value);
  }
  return true;
}

// Values must fit the registers they go to: 16 bits, or 32 bits for Daniels long registers.
bool valuesFit(const PollRequest& r, std::string& error) {
  // For daniels-rtu, function 3 with start 5001 accepts -2147483648..4294967295; every other
  // request accepts -32768..65535, so 70000 fails under plain RTU.
  const bool wide = usesLongRegisters(r.framing, r.request);
  const int64_t low = wide ? std::numeric_limits<int32_t>::min() : -32768;
  const int64_t high = wide ? std::numeric_limits<uint32_t>::max() : 65535;
  for (int64_t value : r.values) {
    if (value < low || value > high) {
      error = "value " + std::to_string(value) + " does not fit a " + (wide ? "32" : "16") +
              "-bit register";
      return false;
    }
  }
  return true;
}

// HOST or HOST:PORT (the last colon separates the port).
void parseTcpTarget(Words& words, std::string_view option, PollRequest& r) {
  const auto text = words.value(option);
  if (!text) return;
  std::string_view host = *text;
  // The text is split at the last colon, so "host:8080" gives host "host" and port 8080; without a
  // colon the port keeps its default of 502.
  const size_t colon = host.rfind(':');
  if (colon != std::string_view::npos) {
    const auto port = number<uint16_t>(host.substr(colon + 1), 1, 65535);
    if (!port) {
      words.fail(std::string(option) + " takes HOST[:PORT] with a port of 1..65535, not '" +
                 std::string(*text) + "'");
      return;
    }
    r.tcpPort = *port;
    host = host.substr(0, colon);
  }
  // A value such as ":502" leaves the host empty and fails here.
  if (host.empty()) {
    words.fail(std::string(option) + " needs a host name or address");
    return;
  }
  r.tcpHost = std::string(host);
}

}  // namespace

std::string usageText() {
  return R"(usage: brennix-poll (--port N | --tcp HOST[:PORT]) [options] --read REGISTER COUNT
       brennix-poll (--port N | --tcp HOST[:PORT]) [options] --write REGISTER VALUE...
       brennix-poll (--port N | --tcp HOST[:PORT]) [options] --function F --start S
                    [--count N | --values V...]
Reads or writes a Modbus slave on COM<N>, or a Modbus TCP device, through libbrennix and prints
the values and the library's result. REGISTER is a five-digit number: 1-9999 coils,
10001-19999 discrete inputs, 30001-39999 input registers, 40001 and up holding registers
(function codes chosen as the server chooses them). --function/--start give the function code
and the start counted from 1.
Options:
  --port N           the serial port COM<N>, 1..9
  --tcp HOST[:PORT]  a Modbus TCP device (port 502 unless given)
  --framing rtu|ascii|daniels-rtu|daniels-ascii   serial framing (default rtu)
  --slave N          slave address or TCP unit (default 1; 0 broadcasts a serial write)
  --timeout MS       reply time-out, at least 50 (default 1000)
  --baud N           (default 9600)
  --parity none|odd|even|mark|space               (default none)
  --data-bits 5..8   (default 8)
  --stop-bits 1|1.5|2                             (default 1)
  --frames           also print the bytes sent and received on one line each
  --verbose          also print the connection, the request and a dump of every frame
  --help
Exit status: 0 when the transaction succeeded, 1 when it failed, 2 for a bad command line.
)";
}

ParseResult parseOptions(int argc, char** argv, PollRequest& r, std::string& error) {
  Words words(argc, argv);
  bool haveRegister = false;
  bool haveFunction = false;
  bool haveStart = false;
  bool haveCount = false;
  // Used after the loop to refuse serial settings together with --tcp, naming the first such
  // option that was seen.
  std::string serialOption;  // the first option that only a serial port takes
  uint32_t registerNumber = 0;
  uint16_t count = 1;
  // ModbusRequest is packed: its fields are parsed into these and copied in afterwards.
  uint8_t function = 0;
  uint16_t start = 0;
  uint16_t rawCount = 0;
  // The loop ends at the first error, so no word after it is checked.
  while (!words.done() && words.error.empty()) {
    const std::string_view option = words.take();
    // Help is honoured only when it is reached before an error.
    if (option == "--help" || option == "-h") return ParseResult::help;
    const bool serialOnly = option == "--framing" || option == "--baud" || option == "--parity" ||
                            option == "--data-bits" || option == "--stop-bits";
    // The option is recorded before its value is parsed, so it is remembered even if that value
    // then fails.
    if (serialOnly && serialOption.empty()) serialOption = option;
    if (option == "--port") {
      parseInto(words, option, 1, 9, r.port);
    } else if (option == "--tcp") {
      parseTcpTarget(words, option, r);
    } else if (option == "--framing") {
      chooseInto(words, option,
                 {{"rtu", MB_FRAMING_RTU}, {"ascii", MB_FRAMING_ASCII},
                  {"daniels-rtu", MB_FRAMING_DANIELS_RTU}, {"daniels-ascii", MB_FRAMING_DANIELS_ASCII}},
                 r.framing);
    } else if (option == "--slave") {
      parseInto<uint8_t>(words, option, 0, 255, r.slave);
    } else if (option == "--timeout") {
      parseInto(words, option, 50, 600000, r.timeoutMs);
    } else if (option == "--baud") {
      parseInto<uint32_t>(words, option, 50, 4000000, r.settings.baudRate);
    } else if (option == "--parity") {
      chooseInto(words, option, {{"none", 0}, {"odd", 1}, {"even", 2}, {"mark", 3}, {"space", 4}},
                 r.settings.parity);
    } else if (option == "--data-bits") {
      parseInto<uint8_t>(words, option, 5, 8, r.settings.dataBits);
    } else if (option == "--stop-bits") {
      chooseInto(words, option, {{"1", 0}, {"1.5", 1}, {"2", 2}}, r.settings.stopBits);
    } else if (option == "--frames") {
      r.showFrames = true;
    } else if (option == "--verbose" || option == "-v") {
      r.verbose = true;
    } else if (option == "--read" || option == "--write") {
      r.write = option == "--write";
      haveRegister = true;
      parseInto<uint32_t>(words, option, 0, 65535, registerNumber);
      if (!r.write) {
        // COUNT has its own label so that its error names "--read COUNT".
        parseInto<uint16_t>(words, "--read COUNT", 0, 65535, count);
      } else if (parseValues(words, words.list(), r.values) && r.values.empty() && words.error.empty()) {
        words.fail("--write needs at least one value");
      }
    } else if (option == "--function") {
      haveFunction = true;
      parseInto<uint8_t>(words, option, 0, 255, function);
    } else if (option == "--start") {
      haveStart = true;
      parseInto<uint16_t>(words, option, 0, 65535, start);
    } else if (option == "--count") {
      haveCount = true;
      parseInto<uint16_t>(words, option, 0, 65535, rawCount);
    } else if (option == "--values") {
      // --values can be given more than once; each list is appended to the values.
      parseValues(words, words.list(), r.values);
    } else {
      words.fail("unknown option '" + std::string(option) + "'");
    }
  }
  // The combination checks run only when every word parsed, and only the first check that fails is
  // reported, in this order.
  if (words.error.empty()) {
    if (r.port == 0 && r.tcpHost.empty()) {
      words.fail("--port or --tcp is required");
    } else if (r.port != 0 && !r.tcpHost.empty()) {
      words.fail("give either --port or --tcp");
    } else if (!r.tcpHost.empty() && !serialOption.empty()) {
      words.fail(serialOption + " applies to serial ports only; Modbus TCP has its own framing");
    } else if (haveRegister == haveFunction) {
      // Equal flags catch both cases: neither form was given, or both were.
      words.fail("give either --read/--write or --function/--start");
    } else if (haveFunction && !haveStart) {
      words.fail("--function needs --start");
    }
  }
  if (!words.error.empty()) {
    error = words.error;
    return ParseResult::error;
  }
  if (haveRegister) {
    // A write's count is the number of values, so "--write 40001 5 6 7" gives count 3 and function
    // 16.
    const auto n = r.write ? static_cast<uint16_t>(r.values.size()) : count;
    r.request = requestForRegister(registerNumber, r.write, n);
    r.firstLabel = registerNumber;
    r.labelDigits = 5;
  } else {
    r.request.function = function;
    r.request.startRegister = start;
    r.request.count = rawCount;
    // In raw mode the direction comes from the function code, not from --read or --write.
    r.write = isWriteFunction(function);
    if (r.write && r.values.empty()) {
      error = "function " + std::to_string(r.request.function) + " writes: give --values";
      return ParseResult::error;
    }
    if (r.write) {
      // "--function 16 --count 2 --values 1 2 3" fails here; without --count, the count is taken
      // from the number of values.
      if (haveCount && r.request.count != r.values.size()) {
        error = "--count disagrees with the number of --values";
        return ParseResult::error;
      }
      r.request.count = static_cast<uint16_t>(r.values.size());
    } else if (!r.values.empty() || !haveCount) {
      // A raw read needs --count and accepts no --values.
      error = "function " + std::to_string(r.request.function) + " reads: give --count, no --values";
      return ParseResult::error;
    }
    // labelDigits stays 0, so raw-mode labels are the unpadded start numbers, e.g. 10, 11.
    r.firstLabel = r.request.startRegister;
  }
  // Neither branch sets the slave, and requestForRegister returns a zeroed request, so the slave
  // is copied in after both.
  r.request.slave = r.slave;
  // This check comes last because the register width depends on the framing, function and start
  // that are set above.
  if (!valuesFit(r, error)) return ParseResult::error;
  return ParseResult::ok;
}

}  // namespace poller
