// What a data modem sends back on its line while it is dialled: result codes among echoes, noise,
// long lines and stray line ends. Every result code in the text is found, in order, and nothing
// else is taken for one; "NO CARRIER" is spotted in data mode however the text is cut up; a dial
// number taken from a field never carries anything but dial characters.
// Input: one byte choosing the cut points of the data-mode pieces, then the modem's text.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "modem/hayes.h"

using brennix::ModemAnswer;

namespace {

// The modem's pipe holds the whole text, so no read waits.
constexpr size_t kMaxText = 60000;
constexpr size_t kLongestLine = 80;

// The answers the text holds, line by line, as the technician reading it would see them.
std::vector<ModemAnswer> expectedAnswers(const std::string& text) {
  std::vector<ModemAnswer> answers;
  std::string line;
  for (const char c : text) {
    if (c != '\r' && c != '\n') {
      if (line.size() < kLongestLine) line += c;
      continue;
    }
    if (const auto answer = brennix::resultCode(line)) answers.push_back(*answer);
    line.clear();
  }
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t cut = input.byte();
  const auto rest = input.take(kMaxText);
  const std::string text(rest.begin(), rest.end());

  int line[2];
  FUZZ_CHECK(pipe2(line, O_CLOEXEC) == 0);
  fcntl(line[1], F_SETPIPE_SZ, 1 << 16);
  FUZZ_CHECK(write(line[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()));
  brennix::WakeSignal wake;
  std::vector<ModemAnswer> answers;
  {
    brennix::ModemLine modem(line[0], wake);
    for (ModemAnswer answer = modem.awaitAnswer(0); answer != ModemAnswer::TimedOut;
         answer = modem.awaitAnswer(0)) {
      FUZZ_CHECK(answer != ModemAnswer::Aborted);
      answers.push_back(answer);
    }
  }
  close(line[0]);
  close(line[1]);
  FUZZ_CHECK(answers == expectedAnswers(text));

  // In data mode the text arrives in pieces of 1 .. cut + 1 bytes.
  brennix::HangUpNotice notice;
  bool noticed = false;
  for (size_t at = 0; at < text.size();) {
    const size_t piece = std::min<size_t>(text.size() - at, cut % 32 + 1);
    noticed |= notice.feed(reinterpret_cast<const uint8_t*>(text.data()) + at, piece);
    at += piece;
  }
  FUZZ_CHECK(noticed == (text.find("NO CARRIER") != std::string::npos));

  const auto number = brennix::dialNumber(text.data(), text.size());
  if (number) {
    FUZZ_CHECK(!number->empty() && number->find_first_of("\r\n;Aa") == std::string::npos);
  }
  return 0;
}
