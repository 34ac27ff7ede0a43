// The simulated modem's Hayes engine: command lines, echo, dialing and its outcomes, and the
// ends of a call.
#include <gtest/gtest.h>

#include "sim/modem/control.h"
#include "sim/modem/modem.h"

namespace modem_sim {
namespace {

using namespace std::chrono_literals;

// Fixed time point passed to every fromComputer call, so the dial deadline is exactly kNow plus
// the 200 ms given to the modem.
const Clock::time_point kNow{};

// One command line sent from the computer, and the exact bytes the modem must send back, echo
// included.
struct Exchange {
  const char* sent;
  const char* answered;
};

class ModemEngineTest : public testing::Test {
 protected:
  std::string send(const std::string& text) { return modem_.fromComputer(text, kNow); }
  // The 200 ms is the dial delay that dialDue is checked against.
  Modem modem_{200ms};
};

TEST_F(ModemEngineTest, CommandLinesAreEchoedAndAnswered) {
  // The order matters. While echo is on, the line comes back before its "\r\n" result. After ATE0
  // only the result comes. ATZ's own reply is still unechoed, and the AT after it is echoed again,
  // so ATZ restores echo. A line not starting with AT gets no reply at all. A dial with no number,
  // or one ending in ';', is an error.
  const Exchange exchanges[] = {
      {"AT\r", "AT\r\r\nOK\r\n"},
      {"at&f\r", "at&f\r\r\nOK\r\n"},
      {"ATE0\r", "ATE0\r\r\nOK\r\n"},
      {"AT\r", "\r\nOK\r\n"},
      {"ATX4Q0V1&C1&D2S0=0S7?M0L1H0I\r", "\r\nOK\r\n"},
      {"ATB\r", "\r\nERROR\r\n"},
      {"ATS7\r", "\r\nERROR\r\n"},
      {"AT&\r", "\r\nERROR\r\n"},
      {"hello\r", ""},
      {"ATD\r", "\r\nERROR\r\n"},
      {"ATDT123;\r", "\r\nERROR\r\n"},
      {"ATZ\r", "\r\nOK\r\n"},
      {"AT\r", "AT\r\r\nOK\r\n"},
  };
  // Streaming the sent line names the failing exchange.
  for (const Exchange& e : exchanges) EXPECT_EQ(send(e.sent), e.answered) << e.sent;
  EXPECT_EQ(modem_.state(), Modem::State::Command);
}

TEST_F(ModemEngineTest, OverlongLineIsAnError) {
  // "AT" plus 300 'X' plus CR is 303 characters. Echo is on, so the answer starts with those 303
  // echoed characters and substr skips them.
  const std::string line = "AT" + std::string(300, 'X') + "\r";
  const std::string answer = send(line);
  EXPECT_EQ(answer.substr(line.size()), "\r\nERROR\r\n");
  // The engine accepts commands again after the overlong line.
  EXPECT_EQ(send("AT\r"), "AT\r\r\nOK\r\n");
}

TEST_F(ModemEngineTest, DialIsAnsweredWithTheChosenOutcome) {
  struct Case {
    DialOutcome outcome;
    bool farEndReachable;
    const char* result;
    Modem::State state;
  };
  // A Connect outcome with an unreachable far end still ends as NO CARRIER and stays in Command.
  const Case cases[] = {
      {DialOutcome::Connect, true, "\r\nCONNECT 9600\r\n", Modem::State::Online},
      {DialOutcome::Connect, false, "\r\nNO CARRIER\r\n", Modem::State::Command},
      {DialOutcome::Busy, true, "\r\nBUSY\r\n", Modem::State::Command},
      {DialOutcome::NoAnswer, true, "\r\nNO ANSWER\r\n", Modem::State::Command},
      {DialOutcome::NoCarrier, true, "\r\nNO CARRIER\r\n", Modem::State::Command},
      {DialOutcome::NoDialtone, true, "\r\nNO DIALTONE\r\n", Modem::State::Command},
      {DialOutcome::Error, true, "\r\nERROR\r\n", Modem::State::Command},
  };
  // Echo off makes the dial line's immediate answer empty.
  send("ATE0\r");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(outcomeName(c.outcome)));
    modem_.setOutcome(c.outcome);
    // The dial result comes only from finishDial, not from the dial line itself.
    EXPECT_EQ(send("ATDT 555-0100\r"), "");
    EXPECT_EQ(modem_.state(), Modem::State::Dialing);
    // The dialed number keeps everything after ATDT, including the leading space.
    EXPECT_EQ(modem_.dialedNumber(), " 555-0100");
    EXPECT_EQ(modem_.dialDue(), kNow + 200ms);
    EXPECT_EQ(modem_.finishDial(c.farEndReachable), c.result);
    EXPECT_EQ(modem_.state(), c.state);
    // Drop returns to Command before the next case; its text is not checked here.
    modem_.drop();
  }
}

TEST_F(ModemEngineTest, AKeyPressedWhileDialingCancelsTheCall) {
  send("ATDT1\r");
  // Any line, even a bare CR, while dialing cancels the call. A later finishDial then has nothing
  // to finish and returns empty.
  EXPECT_EQ(send("\r"), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(modem_.state(), Modem::State::Command);
  EXPECT_EQ(modem_.finishDial(true), "");
}

TEST_F(ModemEngineTest, CallEndsByDropOrByTheComputerLettingGo) {
  send("ATE0\r");
  EXPECT_EQ(modem_.drop(), "");  // no call
  send("ATDT1\r");
  modem_.finishDial(true);
  ASSERT_EQ(modem_.state(), Modem::State::Online);
  EXPECT_EQ(modem_.drop(), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(modem_.state(), Modem::State::Command);

  send("ATDT1\r");
  modem_.finishDial(true);
  // Letting go is checked only by its effects: the call ends and settings reset, so the echo
  // turned off above is on again.
  modem_.computerGone();
  EXPECT_EQ(modem_.state(), Modem::State::Command);
  EXPECT_EQ(send("AT\r"), "AT\r\r\nOK\r\n");  // back to the defaults: echo on
}

TEST_F(ModemEngineTest, ControlCommands) {
  // Control answers begin "ok" or "err". "answer" sets the dial outcome, which outcome() reports
  // afterwards.
  const Exchange exchanges[] = {
      {"state", "ok command"},
      {"answer busy", "ok answer busy"},
      {"answer loud", "err usage: answer connect|busy|noanswer|nocarrier|nodialtone|error"},
      {"drop", "err no call"},
      {"frobnicate", "err unknown command frobnicate"},
  };
  for (const Exchange& e : exchanges) EXPECT_EQ(executeControl(e.sent, modem_).text, e.answered);
  EXPECT_EQ(modem_.outcome(), DialOutcome::Busy);
  send("ATDT42\r");
  // While dialing, "state" also reports the dialed number.
  EXPECT_EQ(executeControl("state", modem_).text, "ok dialing 42");
  // Control answers carry drop and quit flags for their caller to act on.
  const ControlAnswer drop = executeControl("drop", modem_);
  EXPECT_TRUE(drop.drop);
  EXPECT_TRUE(executeControl("quit", modem_).quit);
}

}  // namespace
}  // namespace modem_sim
