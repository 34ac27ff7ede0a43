// A hidden server's idleness: serial ports given back after their idle time, the end once no
// client window has lived for the exit time, and the times taken from the environment.
#include <gtest/gtest.h>

#include <cstdlib>

#include "scripted_server.h"
#include "server/core/idle_watch.h"

namespace torvex {
namespace {

using namespace std::chrono_literals;
using Clock = IdleWatch::Clock;

class IdleWatchTest : public ::testing::Test, protected test::ScriptedServer {};

TEST_F(IdleWatchTest, GivesThePortsBackAndEndsOnlyWhenNoClientHasLivedForTheExitTime) {
  const Clock::time_point start = Clock::now();
  IdleWatch watch(server, IdleWatch::Times{10s, 60s}, start);
  completeRead(1);
  completeRead(2);
  ASSERT_NE(server.channel(1).handle(), -1);

  EXPECT_FALSE(watch.check(start + 5s, true));
  EXPECT_NE(server.channel(1).handle(), -1);
  EXPECT_FALSE(watch.check(start + 11s, true));
  EXPECT_EQ(server.channel(1).handle(), -1);
  EXPECT_EQ(server.channel(2).handle(), -1);
  EXPECT_EQ(library.closed.size(), 2u);

  // The last client window went after the look at 11 s.
  EXPECT_FALSE(watch.check(start + 70s, false));
  EXPECT_FALSE(watch.check(start + 75s, true));  // a client came and went again
  EXPECT_FALSE(watch.check(start + 134s, false));
  EXPECT_TRUE(watch.check(start + 135s, false));
}

TEST(IdleWatchTimes, ComeFromTheEnvironmentWhenTheyAreWholePositiveSeconds) {
  struct Case {
    const char* value;
    Clock::duration expected;
  };
  for (const Case& c : {Case{nullptr, 10s}, Case{"", 10s}, Case{"3", 3s}, Case{"0", 10s},
                        Case{"-5", 10s}, Case{"2x", 10s}, Case{"99999999999", 10s}}) {
    if (c.value == nullptr) {
      ::unsetenv("TORVEX_PORT_IDLE_SECONDS");
    } else {
      ::setenv("TORVEX_PORT_IDLE_SECONDS", c.value, 1);
    }
    EXPECT_EQ(IdleWatch::fromEnvironment().portIdle, c.expected) << (c.value ? c.value : "unset");
  }
  ::unsetenv("TORVEX_PORT_IDLE_SECONDS");
  ::setenv("TORVEX_EXIT_IDLE_SECONDS", "5", 1);
  EXPECT_EQ(IdleWatch::fromEnvironment().exitIdle, 5s);
  ::unsetenv("TORVEX_EXIT_IDLE_SECONDS");
  EXPECT_EQ(IdleWatch::fromEnvironment().exitIdle, 60s);
}

}  // namespace
}  // namespace torvex
