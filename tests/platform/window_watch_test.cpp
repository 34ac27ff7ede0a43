// Descriptors watched in place for a window's owner: they wake whoever waits on the window, their
// work runs on that thread before the messages are read, and a watch that is ended, refused or
// outlived by its window never runs again.
#include "platform/window_watch.h"

#include "test_support.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace platform {
namespace {

using testing::PrivateRuntime;
using testing::runChild;
using testing::StepPipe;
using testing::waitChild;

constexpr int kPatientMs = 10000;
constexpr uint32_t kDone = WM_USER + 7;

// An event descriptor watched for a window: its work takes the event and, like a transport that
// has finished, posts kDone to the window, from the thread it runs on.
class EventWatch : public WindowWatch {
 public:
  explicit EventWatch(WindowHandle window) : window_(window), fd_(eventfd(0, EFD_NONBLOCK)) {}
  ~EventWatch() { ::close(fd_); }

  int fd() const { return fd_; }
  void signal() const {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
  }

  bool ready() override {
    ranOn = std::this_thread::get_id();
    ++runs;
    if (during) during();
    if (!keepWatching) return false;  // leaves the event readable: it must not wake anyone now
    uint64_t events = 0;
    if (::read(fd_, &events, sizeof events) == sizeof events) {
      postMessage(window_, kDone, static_cast<uint32_t>(events), 0);
    }
    return true;
  }
  void windowClosed(WindowHandle) override { closed = true; }

  std::atomic<int> runs{0};
  std::atomic<bool> closed{false};
  std::thread::id ranOn;
  bool keepWatching = true;
  std::function<void()> during;

 private:
  WindowHandle window_;
  int fd_;
};

bool readable(int fd, int timeoutMs) {
  pollfd watch{fd, POLLIN, 0};
  return poll(&watch, 1, timeoutMs) == 1;
}

class WindowWatchTest : public PrivateRuntime {};

TEST_F(WindowWatchTest, WatchRunsOnTheWaitingThreadAndItsMessageIsTakenInTheSameWait) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  EventWatch watch(window->handle());
  ASSERT_TRUE(watchInWindow(window->handle(), watch.fd(), watch));
  std::thread signaller([&] { watch.signal(); });
  const auto message = window->get(kPatientMs);
  signaller.join();
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->message, kDone);
  EXPECT_EQ(watch.ranOn, std::this_thread::get_id());
  EXPECT_EQ(watch.runs, 1);
  unwatchInWindow(window->handle(), watch.fd());
}

// An event loop waits on fd() and then calls tryGet(), as the Qt endpoint does.
TEST_F(WindowWatchTest, DescriptorWakesAnEventLoopAndTryGetRunsTheWatch) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  EventWatch watch(window->handle());
  ASSERT_TRUE(watchInWindow(window->handle(), watch.fd(), watch));
  EXPECT_FALSE(readable(window->fd(), 0));
  watch.signal();
  ASSERT_TRUE(readable(window->fd(), kPatientMs));
  const auto message = window->tryGet();
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->message, kDone);
  EXPECT_FALSE(window->tryGet().has_value());
  EXPECT_FALSE(readable(window->fd(), 0));
  unwatchInWindow(window->handle(), watch.fd());
}

// Ends of a watch: after each, the event stays readable but neither wakes the window nor runs.
TEST_F(WindowWatchTest, EndedWatchNeitherWakesTheWindowNorRuns) {
  struct Case {
    const char* name;
    std::function<void(MessageWindow&, EventWatch&)> end;
    int runsAfterTheEnd;  // the run that ended it
  };
  const Case cases[] = {
      {"unwatched", [](MessageWindow& w, EventWatch& e) { unwatchInWindow(w.handle(), e.fd()); },
       0},
      {"its work declined to go on",
       [](MessageWindow& w, EventWatch& e) {
         e.keepWatching = false;
         e.signal();
         w.tryGet();
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = MessageWindow::create();
    ASSERT_NE(window, nullptr);
    EventWatch watch(window->handle());
    ASSERT_TRUE(watchInWindow(window->handle(), watch.fd(), watch));
    c.end(*window, watch);
    watch.signal();
    EXPECT_FALSE(readable(window->fd(), 0));
    EXPECT_FALSE(window->get(50).has_value());
    EXPECT_EQ(watch.runs, c.runsAfterTheEnd);
    unwatchInWindow(window->handle(), watch.fd());  // a second end changes nothing
  }
}

TEST_F(WindowWatchTest, OnlyLiveWindowsOfThisProcessTakeWatches) {
  StepPipe handles;
  StepPipe done;
  const pid_t child = runChild([&] {
    auto own = MessageWindow::create();
    if (!own) return 1;
    handles.sendWord(own->handle());
    return done.receive(kPatientMs) != '\0' ? 0 : 2;
  });
  const WindowHandle foreign = handles.receiveWord(kPatientMs);
  ASSERT_NE(foreign, 0u);
  EventWatch watch(0);
  EXPECT_FALSE(watchInWindow(foreign, watch.fd(), watch));
  EXPECT_FALSE(watchInWindow(0, watch.fd(), watch));
  WindowHandle gone = 0;
  {
    auto window = MessageWindow::create();
    ASSERT_NE(window, nullptr);
    gone = window->handle();
  }
  EXPECT_FALSE(watchInWindow(gone, watch.fd(), watch));
  done.send();
  EXPECT_EQ(waitChild(child), 0);
}

TEST_F(WindowWatchTest, DestroyedWindowTellsItsWatches) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  const WindowHandle handle = window->handle();
  EventWatch watch(handle);
  ASSERT_TRUE(watchInWindow(handle, watch.fd(), watch));
  window.reset();
  EXPECT_TRUE(watch.closed);
  unwatchInWindow(handle, watch.fd());  // the window is gone: nothing to end
}

// The end of a watch waits for a run in progress on another thread: afterwards the watch's
// owner may go.
TEST_F(WindowWatchTest, UnwatchWaitsForARunningWatch) {
  auto window = MessageWindow::create();
  ASSERT_NE(window, nullptr);
  EventWatch watch(window->handle());
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
  std::atomic<bool> runEnded{false};
  watch.during = [&] {
    inside = true;
    while (!release) std::this_thread::yield();
    runEnded = true;
  };
  ASSERT_TRUE(watchInWindow(window->handle(), watch.fd(), watch));
  watch.signal();
  std::thread waiter([&] { window->get(kPatientMs); });
  while (!inside) std::this_thread::yield();
  bool endedBeforeUnwatchReturned = false;
  std::atomic<bool> enderStarted{false};
  std::thread ender([&] {
    enderStarted = true;
    unwatchInWindow(window->handle(), watch.fd());
    endedBeforeUnwatchReturned = runEnded;
  });
  while (!enderStarted) std::this_thread::yield();
  release = true;
  ender.join();
  waiter.join();
  EXPECT_TRUE(endedBeforeUnwatchReturned);
  EXPECT_EQ(watch.runs, 1);
}

}  // namespace
}  // namespace platform
