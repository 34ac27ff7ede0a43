// soak-tool: a command-line stand-in for the setup tool, talking to torvex like the tool does
// (it starts the server when none runs). The soak run uses it where the tool's own command line
// is not built.
//   soak-tool [--port N] identify        model, hardware and software numbers
//   soak-tool [--port N] read FILE       saves a setup data file of the governor's values
//   soak-tool [--port N] write FILE      writes every value of the file, one register at a time
//   soak-tool [--port N] monitor         polls the monitored values every 300 ms until killed
// Exit status 0 on success, 1 on failure (a failed write names each parameter not written),
// 2 on bad usage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/soak/server_link.h"

namespace {

constexpr uint32_t kParameters = 40001;
constexpr uint32_t kMonitored = 40101;
// Read as a block of five registers; the hardware number comes from the separate register below.
constexpr uint32_t kIdentification = 40901;
constexpr uint32_t kHardware = 40907;
// Period measured from the start of one poll to the start of the next.
constexpr int kMonitorPeriodMs = 300;

// The six header items of a setup data file, in file order.
struct Identity {
  // Filled only by identify(), which places the hardware number second, between the first and
  // second identification registers.
  std::vector<int> items;  // model, hardware, software, monitored, setup, menu
  // Valid only after identify() has filled items.
  int setupCount() const { return items[4]; }
  int monitoredCount() const { return items[3]; }
};

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// Two reads, then a check. Example: block {a,b,c,d,e} and hardware h give items {a,h,b,c,d,e}. A
// setup count outside 1..40 is rejected, since it sets the size of the parameter read and the file
// length.
bool identify(soak::ServerLink& link, Identity& identity, std::string& error) {
  if (!link.ready(error)) return false;
  const soak::Reply block = link.read(kIdentification, 5);
  if (!block.ok || block.values.size() != 5) {
    error = "identification not read: " + block.error;
    return false;
  }
  const soak::Reply hardware = link.read(kHardware, 1);
  if (!hardware.ok || hardware.values.size() != 1) {
    error = "hardware number not read: " + hardware.error;
    return false;
  }
  const auto& v = block.values;
  identity.items = {v[0], hardware.values[0], v[1], v[2], v[3], v[4]};
  if (identity.setupCount() < 1 || identity.setupCount() > 40) {
    error = "implausible parameter count " + std::to_string(identity.setupCount());
    return false;
  }
  return true;
}

int commandIdentify(soak::ServerLink& link) {
  Identity identity;
  std::string error;
  if (!identify(link, identity, error)) return fail(error);
  std::printf("model %d hardware %d software %d\n", identity.items[0], identity.items[1],
              identity.items[2]);
  return 0;
}

int commandRead(soak::ServerLink& link, const std::string& path) {
  Identity identity;
  std::string error;
  if (!identify(link, identity, error)) return fail(error);
  // All parameters come back in one read, starting at kParameters.
  const soak::Reply values = link.read(kParameters, static_cast<uint16_t>(identity.setupCount()));
  if (!values.ok) return fail("parameter values not read: " + values.error);
  std::ostringstream text;
  for (int item : identity.items) text << item << "\r\n";
  // Values are saved as signed 16-bit, so 65535 appears as -1. loadFile accepts -32768..65535, and
  // the uint16 cast in commandWrite maps either form back to the same register value.
  for (uint16_t value : values.values) text << static_cast<int16_t>(value) << "\r\n";
  // Writing to ".part" and then renaming means an existing file is replaced only after the full
  // text has flushed.
  const std::string temporary = path + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << text.str();
    // The block closes the file before the rename.
    if (!file.flush()) return fail("cannot write " + path);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return fail("cannot write " + path);
  std::printf("read %d parameters into %s\n", identity.setupCount(), path.c_str());
  return 0;
}

// One integer per line, with an optional trailing CR. Any empty line, trailing text or
// out-of-range number rejects the whole file, and so does an empty or unreadable file, because it
// yields no numbers.
bool loadFile(const std::string& path, std::vector<int>& numbers) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    char* end = nullptr;
    const long number = std::strtol(line.c_str(), &end, 10);
    if (line.empty() || *end != '\0' || number < -32768 || number > 65535) return false;
    numbers.push_back(static_cast<int>(number));
  }
  return !numbers.empty();
}

int commandWrite(soak::ServerLink& link, const std::string& path) {
  std::vector<int> numbers;
  if (!loadFile(path, numbers)) return fail("not a setup data file: " + path);
  Identity identity;
  std::string error;
  if (!identify(link, identity, error)) {
    return fail("The governor did not answer the identification (" + error +
                "). Write All aborted: nothing was written.");
  }
  // The header length is six, the identity item count.
  const auto header = static_cast<size_t>(identity.items.size());
  // The file must have exactly header plus setupCount lines, and its header must equal the
  // governor's identity. Example: a setup count of 12 needs 18 lines.
  if (numbers.size() != header + static_cast<size_t>(identity.setupCount()) ||
      !std::equal(identity.items.begin(), identity.items.end(), numbers.begin())) {
    return fail("Detected a different governor. Write aborted: nothing was written.");
  }
  std::vector<std::string> failures;
  // Each parameter is written on its own; a failure is recorded and the loop goes on to the rest.
  for (int p = 0; p < identity.setupCount(); ++p) {
    // The cast wraps negatives: -1 becomes 65535.
    const auto value = static_cast<uint16_t>(numbers[header + static_cast<size_t>(p)]);
    const soak::Reply reply = link.write(kParameters + static_cast<uint32_t>(p), {value});
    if (!reply.ok) failures.push_back("Parameter " + std::to_string(p + 1) + ": " + reply.error);
  }
  if (!failures.empty()) {
    std::string report =
        "Write All did not complete. These parameters were not written to the governor:";
    for (const std::string& line : failures) report += "\n" + line;
    return fail(report);
  }
  std::printf("wrote %d parameters\n", identity.setupCount());
  return 0;
}

// Identification is retried each period until it succeeds. After that, the identity is kept, and
// each period only ensures the link is ready and reads monitoredCount values.
[[noreturn]] void commandMonitor(soak::ServerLink& link) {
  Identity identity;
  for (;;) {
    // The deadline is set before the work, so sleep_until returns at once when a poll overruns the
    // period.
    const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMonitorPeriodMs);
    std::string error;
    if (identity.items.empty() && !identify(link, identity, error)) {
      // identify() can fill items and still fail on the count check; clearing them makes the next
      // period identify again.
      identity.items.clear();
      std::printf("fail %s\n", error.c_str());
    } else if (!identity.items.empty()) {
      if (!link.ready(error)) {
        std::printf("fail %s\n", error.c_str());
      } else {
        const soak::Reply reply =
            link.read(kMonitored, static_cast<uint16_t>(identity.monitoredCount()));
        if (reply.ok) {
          std::printf("ok");
          for (uint16_t value : reply.values) std::printf(" %u", value);
          std::printf("\n");
        } else {
          std::printf("fail %s\n", reply.error.c_str());
        }
      }
    }
    std::fflush(stdout);
    std::this_thread::sleep_until(next);
  }
}

int usage() {
  std::fprintf(stderr, "usage: soak-tool [--port N] identify|read FILE|write FILE|monitor\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 1;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A "--port" with no value after it is kept as a command word, which then fails the word
    // checks below.
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else {
      words.push_back(arg);
    }
  }
  // atoi gives 0 for non-numeric text, which falls outside 1..9.
  if (port < 1 || port > 9 || words.empty()) return usage();
  // A missing server is started from the torvex program in this program's folder.
  soak::ServerLink link(port, soak::serverBeside(argv[0]));
  if (words[0] == "identify" && words.size() == 1) return commandIdentify(link);
  if (words[0] == "read" && words.size() == 2) return commandRead(link, words[1]);
  if (words[0] == "write" && words.size() == 2) return commandWrite(link, words[1]);
  // Never returns; any other word or word count falls through to usage.
  if (words[0] == "monitor" && words.size() == 1) commandMonitor(link);
  return usage();
}
