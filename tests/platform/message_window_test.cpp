/*
 * Tests MessageWindow, a queue of messages addressed by WindowHandle. Posts from other processes
 * and threads arrive in order, and isWindow and postMessage follow whether the owner still holds
 * the window. Handles put the pid above the low 10 bits, and endpoints are owner-only entries
 * under <runtime>/windows. Timers deliver WM_TIMER through get and wake fd(). Children come from
 * runChild and pace themselves with the parent through StepPipe, whose receive returns '.' for a
 * send and '\0' when time runs out.
 */
#include "platform/message_window.h"

#include "platform/private_dir.h"
#include "platform/runtime.h"

#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

namespace platform {
namespace {

using testing::PrivateRuntime;
using testing::runChild;
using testing::StepPipe;
using testing::waitChild;

constexpr int kPatientMs = 10000;  // generous bound for anything that should happen at once

class MessageWindowTest : public PrivateRuntime {
 protected:
  // The endpoint is named by the handle's decimal value.
  std::string endpointPath(WindowHandle handle) const {
    return runtime_ + "/windows/" + std::to_string(handle);
  }
};

TEST_F(MessageWindowTest, MessagesCrossProcessesInOrder) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  const WindowHandle target = window->handle();
  // The child posts all 100 and exits before the parent reads any, so every message must wait in
  // the queue unread.
  const pid_t child = runChild([target] {
    for (uint32_t i = 0; i < 100; ++i) {
      if (!postMessage(target, WM_USER, i, 0xABCD0000u + i)) return 1;
    }
    return 0;
  });
  ASSERT_EQ(waitChild(child), 0);
  for (uint32_t i = 0; i < 100; ++i) {
    const auto message = window->get(kPatientMs);
    ASSERT_TRUE(message.has_value()) << i;
    EXPECT_EQ(message->message, WM_USER);
    EXPECT_EQ(message->wParam, i);
    EXPECT_EQ(message->lParam, 0xABCD0000u + i);
  }
  // Nothing beyond the 100 was queued.
  EXPECT_FALSE(window->tryGet().has_value());
}

TEST_F(MessageWindowTest, ChildAnswersOnItsOwnWindow) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  const WindowHandle parentHandle = window->handle();
  // Carries the child's handle to the parent as a word.
  StepPipe handles;
  const pid_t child = runChild([&] {
    auto own = MessageWindow::create();
    if (!own) return 1;
    handles.sendWord(own->handle());
    const auto request = own->get(kPatientMs);
    if (!request || request->message != WM_USER + 1) return 2;
    // The reply doubles wParam and puts the child's handle in lParam, so 21 comes back as 42.
    return postMessage(parentHandle, WM_USER + 2, request->wParam * 2, own->handle()) ? 0 : 3;
  });
  const WindowHandle childHandle = handles.receiveWord(kPatientMs);
  ASSERT_NE(childHandle, 0u);
  // Each process's window gets its own handle.
  EXPECT_NE(childHandle, parentHandle);
  ASSERT_TRUE(postMessage(childHandle, WM_USER + 1, 21, 0));
  const auto answer = window->get(kPatientMs);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->message, WM_USER + 2);
  EXPECT_EQ(answer->wParam, 42u);
  EXPECT_EQ(answer->lParam, childHandle);
  EXPECT_EQ(waitChild(child), 0);
}

// A window's owner keeps it open, closes it, or is killed; only the first is a window. The
// parent has posted to the window while it lived, so its endpoint is kept open when the owner's
// fate comes: a kept endpoint must still tell a gone window.
enum class OwnerFate { StaysOpen, ClosesWindow, IsKilled };

class WindowLivenessTest : public MessageWindowTest,
                           public ::testing::WithParamInterface<OwnerFate> {};

TEST_P(WindowLivenessTest, IsWindowFollowsTheOwner) {
  const OwnerFate fate = GetParam();
  StepPipe toParent;
  StepPipe toChild;
  const pid_t child = runChild([&] {
    auto own = MessageWindow::create();
    if (!own) return 1;
    toParent.sendWord(own->handle());
    toChild.receive(kPatientMs);  // the parent has posted while the window lived
    // ClosesWindow drops the window but the child keeps running. IsKilled keeps it open until the
    // kill.
    if (fate == OwnerFate::ClosesWindow) own.reset();
    toParent.send();
    toChild.receive(kPatientMs);  // hold on until the parent has looked
    return 0;
  });
  const WindowHandle handle = toParent.receiveWord(kPatientMs);
  ASSERT_NE(handle, 0u);
  EXPECT_TRUE(isWindow(handle));
  EXPECT_TRUE(postMessage(handle, WM_USER, 0, 0));
  toChild.send();
  // '.' means the child has met its fate, apart from the kill, which follows here.
  ASSERT_EQ(toParent.receive(kPatientMs), '.');
  if (fate == OwnerFate::IsKilled) {
    kill(child, SIGKILL);
    // waitChild reports a killed child as the negated signal number.
    EXPECT_EQ(waitChild(child), -SIGKILL);
  }

  const bool live = fate == OwnerFate::StaysOpen;
  EXPECT_EQ(isWindow(handle), live);
  EXPECT_EQ(postMessage(handle, WM_USER, 0, 0), live);
  // A dead owner's endpoint is cleaned away once noticed.
  if (fate == OwnerFate::IsKilled) {
    // Probing the dead window removed its endpoint.
    EXPECT_EQ(access(endpointPath(handle).c_str(), F_OK), -1);
  }

  if (fate != OwnerFate::IsKilled) {
    toChild.send();
    EXPECT_EQ(waitChild(child), 0);
    EXPECT_FALSE(isWindow(handle));  // the owner has exited by now
    EXPECT_FALSE(postMessage(handle, WM_USER, 0, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Owners, WindowLivenessTest,
                         ::testing::Values(OwnerFate::StaysOpen, OwnerFate::ClosesWindow,
                                           OwnerFate::IsKilled));

// A thread of our own posts without guarding each write against SIGPIPE: a post to a window
// that died after the thread's first post fails quietly and leaves no signal behind.
TEST_F(MessageWindowTest, PostFromAQuietThreadToAGoneWindowFails) {
  StepPipe toParent;
  StepPipe toChild;
  const pid_t child = runChild([&] {
    auto own = MessageWindow::create();
    if (!own) return 1;
    toParent.sendWord(own->handle());
    toChild.receive(kPatientMs);
    return 0;
  });
  const WindowHandle handle = toParent.receiveWord(kPatientMs);
  ASSERT_NE(handle, 0u);
  bool firstPosted = false;
  // Each flag starts at the value that fails its check, so a thread that skipped an assignment
  // cannot pass.
  bool laterPosted = true;
  bool signalLeft = true;
  std::thread poster([&] {
    // With this in place a SIGPIPE raised by a failed post would show in sigpending below. The
    // check demands none is left.
    blockPipeSignalInThisThread();
    firstPosted = postMessage(handle, WM_USER, 1, 0);
    // The owner dies only after the first post succeeded, so the thread has already written to
    // that endpoint.
    kill(child, SIGKILL);
    waitChild(child);
    laterPosted = postMessage(handle, WM_USER, 2, 0);
    sigset_t pending;
    sigpending(&pending);
    signalLeft = sigismember(&pending, SIGPIPE) == 1;
  });
  poster.join();
  EXPECT_TRUE(firstPosted);
  EXPECT_FALSE(laterPosted);
  EXPECT_FALSE(signalLeft);
}

// A forked child holds copies of its parent's windows, not the windows: its posts reach a live
// one by name, and find one that the parent has closed gone.
TEST_F(MessageWindowTest, ForkedChildFindsItsParentsClosedWindowGone) {
  auto kept = MessageWindow::create();
  auto closing = MessageWindow::create();
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(closing, nullptr);
  const WindowHandle keptHandle = kept->handle();
  const WindowHandle closingHandle = closing->handle();
  StepPipe closed;
  const pid_t child = runChild([&] {
    // A timeout means the parent never closed the window, and the child fails.
    if (closed.receive(kPatientMs) == '\0') return 1;
    // The parent's closed window must refuse the child's post.
    if (postMessage(closingHandle, WM_USER, 1, 0)) return 2;
    return postMessage(keptHandle, WM_USER, 3, 0) ? 0 : 3;
  });
  // Closing happens after the fork; the child's copy of the object does not keep the window alive.
  closing.reset();
  closed.send();
  EXPECT_EQ(waitChild(child), 0);
  const auto reached = kept->get(kPatientMs);
  ASSERT_TRUE(reached.has_value());
  EXPECT_EQ(reached->wParam, 3u);
}

TEST_F(MessageWindowTest, NoWindowNamesNothing) {
  EXPECT_FALSE(isWindow(0));
  EXPECT_FALSE(postMessage(0, WM_USER, 0, 0));
  // An arbitrary handle that names no window.
  EXPECT_FALSE(isWindow(0x12345678));
  EXPECT_FALSE(postMessage(0x12345678, WM_USER, 0, 0));
}

TEST_F(MessageWindowTest, HandlesAreUniqueAndCarryThePid) {
  std::vector<std::unique_ptr<MessageWindow>> windows;
  std::set<WindowHandle> seen;
  for (int i = 0; i < 200; ++i) {
    windows.push_back(MessageWindow::create());
    ASSERT_NE(windows.back(), nullptr);
    const WindowHandle handle = windows.back()->handle();
    EXPECT_NE(handle, 0u);
    // The pid sits above bit 10, leaving a 1024-value counter per process.
    EXPECT_EQ(handle >> 10, static_cast<uint32_t>(getpid()));
    EXPECT_TRUE(seen.insert(handle).second) << handle;
  }
  // Closing and reopening many times wraps the per-process counter without a clash.
  for (int i = 0; i < 1100; ++i) {
    auto passing = MessageWindow::create();
    ASSERT_NE(passing, nullptr);
    EXPECT_EQ(seen.count(passing->handle()), 0u);
  }
  // All 200 kept windows are still live after the counter wrapped.
  for (const auto& window : windows) EXPECT_TRUE(isWindow(window->handle()));
}

TEST_F(MessageWindowTest, EndpointIsOwnerOnly) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(testing::modeOf(runtime_), 0700);
  EXPECT_EQ(testing::modeOf(runtime_ + "/windows"), 0700);
  EXPECT_EQ(testing::modeOf(endpointPath(window->handle())), 0600);
}

TEST_F(MessageWindowTest, LeftoversOfDeadProcessesAreSweptByTheFirstWindow) {
  ASSERT_TRUE(ensurePrivateDir(runtime_ + "/windows"));
  const pid_t gone = runChild([] { return 0; });
  ASSERT_EQ(waitChild(gone), 0);
  // A handle of a pid that has exited, counter 5.
  const WindowHandle staleHandle = (static_cast<uint32_t>(gone) << 10) | 5;
  const std::string stale = endpointPath(staleHandle);
  // A name like an endpoint left half made by that dead pid.
  const std::string halfMade = runtime_ + "/windows/.new-" + std::to_string(gone) + "-0";
  ASSERT_EQ(mkfifo(stale.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(halfMade.c_str(), 0600), 0);

  // Creating the first window removes both leftovers.
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(access(stale.c_str(), F_OK), -1);
  EXPECT_EQ(access(halfMade.c_str(), F_OK), -1);
  EXPECT_TRUE(isWindow(window->handle()));
}

TEST_F(MessageWindowTest, DescriptorSignalsWaitingMessages) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  // With a 0 timeout, poll only checks whether a message is waiting and does not wait.
  pollfd watch{window->fd(), POLLIN, 0};
  EXPECT_EQ(poll(&watch, 1, 0), 0);
  ASSERT_TRUE(postMessage(window->handle(), WM_USER, 1, 2));
  EXPECT_EQ(poll(&watch, 1, kPatientMs), 1);
  EXPECT_TRUE(window->tryGet().has_value());
  // Taking the only message clears readiness.
  EXPECT_EQ(poll(&watch, 1, 0), 0);
}

TEST_F(MessageWindowTest, FullQueueRefusesInsteadOfBlocking) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  uint32_t accepted = 0;
  while (accepted < 100000 && postMessage(window->handle(), WM_USER, accepted, 0)) ++accepted;
  EXPECT_GE(accepted, 4000u);  // thousands of messages wait, like a window's queue
  // Staying under the cap shows a post was refused rather than blocking.
  EXPECT_LT(accepted, 100000u);
  for (uint32_t i = 0; i < accepted; ++i) {
    const auto message = window->tryGet();
    ASSERT_TRUE(message.has_value());
    // Queued messages come out in posting order.
    ASSERT_EQ(message->wParam, i);
  }
  EXPECT_FALSE(window->tryGet().has_value());
  // A drained queue takes posts again.
  EXPECT_TRUE(postMessage(window->handle(), WM_USER, 7, 0));
}

TEST_F(MessageWindowTest, ForeignBytesAreDroppedAndTheWindowRecovers) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  const int writer = open(endpointPath(window->handle()).c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const char junk[] = "not a message record";
  // Seven junk bytes written straight into the endpoint.
  ASSERT_EQ(write(writer, junk, 7), 7);
  close(writer);
  // get drops the junk and returns nothing rather than a garbled message.
  EXPECT_FALSE(window->get(0).has_value());
  ASSERT_TRUE(postMessage(window->handle(), WM_USER, 3, 4));
  const auto message = window->get(kPatientMs);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->wParam, 3u);
}

TEST_F(MessageWindowTest, ThreadsPostConcurrentlyWithoutLoss) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  constexpr uint32_t kThreads = 4;
  constexpr uint32_t kEach = 500;
  std::vector<std::thread> posters;
  for (uint32_t t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      // wParam carries the thread index and lParam its sequence number. Results are ignored; the
      // count read back shows any loss.
      for (uint32_t i = 0; i < kEach; ++i) postMessage(window->handle(), WM_USER, t, i);
    });
  }
  for (auto& poster : posters) poster.join();
  std::vector<uint32_t> nextOf(kThreads, 0);
  // Exactly 4 × 500 = 2000 messages must come out.
  for (uint32_t n = 0; n < kThreads * kEach; ++n) {
    const auto message = window->tryGet();
    ASSERT_TRUE(message.has_value()) << n;
    ASSERT_LT(message->wParam, kThreads);
    EXPECT_EQ(message->lParam, nextOf[message->wParam]++);  // each thread's order is kept
  }
  EXPECT_FALSE(window->tryGet().has_value());
}

TEST_F(MessageWindowTest, GetTimesOutWhenNothingComes) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  // get(0) returns at once; get(30) gives up after its 30 ms.
  EXPECT_FALSE(window->get(0).has_value());
  EXPECT_FALSE(window->get(30).has_value());
}

// ---- timers ----

TEST_F(MessageWindowTest, TimersTickThroughGet) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  // Two 20 ms timers; six ticks, each with lParam 0, must include both ids.
  window->setTimer(7, 20);
  window->setTimer(9, 20);
  std::set<uint32_t> ids;
  for (int i = 0; i < 6; ++i) {
    const auto tick = window->get(kPatientMs);
    ASSERT_TRUE(tick.has_value());
    EXPECT_EQ(tick->message, WM_TIMER);
    EXPECT_EQ(tick->lParam, 0u);
    ids.insert(tick->wParam);
  }
  EXPECT_EQ(ids, (std::set<uint32_t>{7, 9}));
}

TEST_F(MessageWindowTest, KilledTimerDeliversNothingMore) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  window->setTimer(1, 10);
  // After one tick a second is waiting. killTimer must also remove that queued tick, or get(100)
  // would return it.
  ASSERT_TRUE(window->get(kPatientMs).has_value());
  pollfd queued{window->fd(), POLLIN, 0};
  ASSERT_EQ(poll(&queued, 1, kPatientMs), 1) << "a tick waits in the queue";
  window->killTimer(1);
  EXPECT_FALSE(window->get(100).has_value());
}

TEST_F(MessageWindowTest, UnreadTicksDoNotPileUp) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  window->setTimer(4, 10);
  // 400 ms is 40 periods of 10 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // some 40 periods
  int waiting = 0;
  while (window->tryGet().has_value()) ++waiting;
  EXPECT_GE(waiting, 1);
  EXPECT_LE(waiting, 5);  // not the some 40 that piling up would leave
}

TEST_F(MessageWindowTest, TimerTicksWakeTheDescriptor) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  window->setTimer(2, 15);
  pollfd watch{window->fd(), POLLIN, 0};
  // A tick alone makes the descriptor readable.
  ASSERT_EQ(poll(&watch, 1, kPatientMs), 1);
  const auto tick = window->tryGet();
  ASSERT_TRUE(tick.has_value());
  EXPECT_EQ(tick->message, WM_TIMER);
  EXPECT_EQ(tick->wParam, 2u);
}

TEST_F(MessageWindowTest, PostedTimerMessageIsPassedOnUnchanged) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  // A posted WM_TIMER is not taken for a tick: its wParam and lParam come through as posted.
  ASSERT_TRUE(postMessage(window->handle(), WM_TIMER, 77, 5));
  const auto message = window->get(kPatientMs);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->message, WM_TIMER);
  EXPECT_EQ(message->wParam, 77u);
  EXPECT_EQ(message->lParam, 5u);
}

}  // namespace
}  // namespace platform
