/*
 * Builds governor-sim command lines and parses its answers. start puts the binary path before the
 * arguments and launches through CommandProcess, which waits for the ready line. traffic sends
 * "traffic" and parses the counts; the wait helpers repeat it every 5 ms through PollUntil until a
 * condition on those counts holds.
 */
#include "sim_process.h"

#include <sstream>

#include "poll_until.h"

namespace testsupport {

using namespace std::chrono_literals;

std::string GetCommand(int first, int count) {
  // Example: GetCommand(40001, 3) gives "get 40001 3".
  return "get " + std::to_string(first) + " " + std::to_string(count);
}

std::string SimProcess::binary() { return GOVERNOR_SIM_BINARY; }

std::unique_ptr<SimProcess> SimProcess::start(const std::vector<std::string>& args,
                                              std::string& error) {
  std::vector<std::string> argv{binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto sim = std::make_unique<SimProcess>();
  if (!sim->launch(argv, error)) return nullptr;
  return sim;
}

std::optional<SimProcess::Traffic> SimProcess::traffic() {
  std::istringstream words(command("traffic"));
  std::string ok, requests, held;
  Traffic traffic;
  // Expects "ok requests N held M"; "ok requests 12 held 0" gives 12 and 0. A failed number read
  // sets !words.
  words >> ok >> requests >> traffic.requestsHeard >> held >> traffic.repliesHeld;
  if (!words || ok != "ok" || requests != "requests" || held != "held") return std::nullopt;
  return traffic;
}

bool SimProcess::waitForTraffic(const std::function<bool(const Traffic&)>& done,
                                std::chrono::milliseconds timeout) {
  return PollUntil(
      [&] {
        const std::optional<Traffic> now = traffic();
        // An answer that cannot be parsed counts as not yet done, so polling goes on until the
        // timeout.
        return now && done(*now);
      },
      timeout, 5ms);
}

bool SimProcess::waitForRequestsHeard(uint64_t requests, std::chrono::milliseconds timeout) {
  // >= because the count only adds up over the whole run.
  return waitForTraffic([&](const Traffic& t) { return t.requestsHeard >= requests; }, timeout);
}

bool SimProcess::waitForHeldRepliesSent(std::chrono::milliseconds timeout) {
  return waitForTraffic([](const Traffic& t) { return t.repliesHeld == 0; }, timeout);
}

}  // namespace testsupport
