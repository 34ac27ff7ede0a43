/*
 * Tests that a WindowEndpoint turns window traffic into messageReceived signals on the Qt event
 * loop. Each test connects a receiver, arranges traffic (posts from a forked child, a window
 * timer, or posts from this process), then runs QCoreApplication::exec until the receiver quits it
 * or a 20-second timer does. The receiver's captured counters are checked only after exec returns.
 */
#include "platform/qt/window_endpoint.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QTimer>

#include <vector>

namespace platform {
namespace {

using testing::runChild;
using testing::waitChild;

class WindowEndpointTest : public testing::PrivateRuntime {};

TEST_F(WindowEndpointTest, PostedMessagesArriveAsSignalsInOrder) {
  auto endpoint = WindowEndpoint::create();
  ASSERT_NE(endpoint, nullptr);
  std::vector<WindowMessage> received;
  QObject::connect(endpoint.get(), &WindowEndpoint::messageReceived,
                   [&](const WindowMessage& message) {
                     received.push_back(message);
                     // Quitting at the 300th message ends exec as soon as everything posted has
                     // arrived, instead of waiting out the safety timer.
                     if (received.size() == 300) QCoreApplication::quit();
                   });
  const WindowHandle target = endpoint->handle();
  // Only the handle is captured, so the child reaches the endpoint across processes through it
  // alone.
  const pid_t child = runChild([target] {
    for (uint32_t i = 0; i < 300; ++i) {
      if (!postMessage(target, WM_USER, i, i + 1)) return 1;
    }
    return 0;
  });
  QTimer::singleShot(20000, [] { QCoreApplication::quit(); });  // safety net only
  QCoreApplication::exec();
  EXPECT_EQ(waitChild(child), 0);
  ASSERT_EQ(received.size(), 300u);
  for (uint32_t i = 0; i < 300; ++i) {
    EXPECT_EQ(received[i].message, WM_USER);
    EXPECT_EQ(received[i].wParam, i);
    EXPECT_EQ(received[i].lParam, i + 1);
  }
}

TEST_F(WindowEndpointTest, TimersArriveAsSignals) {
  auto endpoint = WindowEndpoint::create();
  ASSERT_NE(endpoint, nullptr);
  int ticks = 0;
  QObject::connect(endpoint.get(), &WindowEndpoint::messageReceived,
                   [&](const WindowMessage& message) {
                     // Only ticks of timer id 3 count, so the quit comes on its third tick.
                     if (message.message == WM_TIMER && message.wParam == 3 && ++ticks == 3) {
                       QCoreApplication::quit();
                     }
                   });
  endpoint->window().setTimer(3, 20);
  QTimer::singleShot(20000, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  EXPECT_EQ(ticks, 3);
}

TEST_F(WindowEndpointTest, ReceiverMayDeleteTheEndpoint) {
  auto endpoint = WindowEndpoint::create();
  ASSERT_NE(endpoint, nullptr);
  int seen = 0;
  QObject::connect(endpoint.get(), &WindowEndpoint::messageReceived, [&](const WindowMessage&) {
    ++seen;
    // The endpoint is destroyed inside its own signal; the four messages still posted must then
    // produce no further calls, which the 50 ms timer gives time to show.
    endpoint.reset();
    QTimer::singleShot(50, [] { QCoreApplication::quit(); });
  });
  for (uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(postMessage(endpoint->handle(), WM_USER, i, 0));
  QTimer::singleShot(20000, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace platform

int main(int argc, char** argv) {
  // The application object must exist before the tests run so exec and the singleShot timers have
  // a loop to run on.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
