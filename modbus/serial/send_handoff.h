// A serial request sent on the caller's thread, and its reply taken on the thread that waits for
// it. When the worker is idle, past its pause, and the line is not keyed, PollMODBUS purges and
// writes the frame itself instead of waking the worker. The reply is then taken by whoever the
// port wakes first among those that watch the connection's reply set (the port, armed once per
// request): the thread waiting on the notify window when that is a window of this process
// (platform/window_watch.h), else the worker. The worker alone keeps the deadline (a timer it
// waits on; arming it wakes nobody): at the deadline it ends the transaction with what has come.
// So a read costs one wake-up, the waiting thread's, as it would without a worker.
//
// Who may touch the port and the frame buffer is told by one state: the worker owns them, except
// while a caller sends (take() to launch() or handOver()) and while one thread collects a reply
// (a claim). A caller can take() only what the worker has offered.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/shared_table.h"
#include "platform/window_watch.h"

namespace brennix {

struct LocalConnection;

class SendHandoff : private platform::WindowWatch {
 public:
  using Clock = std::chrono::steady_clock;

  SendHandoff() = default;
  ~SendHandoff();
  SendHandoff(const SendHandoff&) = delete;
  SendHandoff& operator=(const SendHandoff&) = delete;

  // A request sent in place, or the part of it that left before the caller handed it over.
  struct Flight {
    size_t frameLength = 0;
    size_t sent = 0;  // bytes written
    size_t expectedReply = 0;
    uint32_t conversationStart = 0;
    Clock::time_point due;  // the reply's deadline
    size_t received = 0;    // reply bytes in the frame buffer so far
  };

  // Before the worker starts, on a direct line: the sets over the connection's start event, port
  // and deadline. False when they cannot be made; nothing is then ever offered.
  bool open(ConnectionRecord& record, LocalConnection& local);
  bool usable() const { return workerSet_ >= 0; }
  // Stops watching in the notify window (before the worker is stopped and the port closed).
  void close();

  // Where replies are taken: `window` (when it is a window of this process; 0: none) or the
  // worker. serveOnThread(): the worker for good, for callers that wait without the window.
  void serveFor(uint32_t window);
  void serveOnThread();

  // Worker side. After a transaction of its own: callers may send in place from `readyAt` on.
  void offer(Clock::time_point readyAt);
  // Before a transaction of its own (woken by the start event): takes back an offer.
  void withdraw() { state_.store(kBusy, std::memory_order_relaxed); }
  enum class Wake { Start, HandedOver };
  // Waits for the start event, taking the replies and deadlines of requests sent in place
  // meanwhile. Start: a transaction of the worker's own, or a close; HandedOver: a request the
  // caller began and could not finish sending (see flight()).
  Wake wait();
  const Flight& flight() const { return flight_; }
  // When the pause after the last reply taken here began (none: the epoch), and whether taking
  // one found the port lost.
  Clock::time_point lastEnded() const { return Clock::time_point(Clock::duration(ended_.load())); }
  bool portLost() const { return lost_.load(std::memory_order_acquire); }

  // Caller side, with the connection claimed: true when the worker is idle past its pause; the
  // caller then owns the port and the frame buffer until launch(), handOver() or giveBack().
  bool take();
  // The whole request has left: its reply is due timeoutMs from now.
  void launch(const Flight& flight, int timeoutMs);
  // The caller could not send all of it: the worker sends the rest and goes on as for a
  // transaction of its own.
  void handOver(const Flight& flight);
  // The caller sends nothing after all (the worker builds the frame itself).
  void giveBack() { state_.store(kIdle, std::memory_order_release); }
  // A caller that looks for the end without waiting: takes a reply that has come.
  void takeArrived();

 private:
  enum : int { kBusy, kIdle, kSending, kInFlight, kCollecting, kHandedOver };

  // platform::WindowWatch: the reply set is readable, on the thread waiting on the window.
  bool ready() override;
  void windowClosed(platform::WindowHandle window) override;

  // Takes the report of the reply set, then the reply if this thread claims it.
  void onReplySet();
  // With the reply claimed: reads what has come; ends the transaction once the reply is whole,
  // the port is lost (`hungUp`: it reported a hang-up), or `final` (its deadline has passed);
  // else gives the claim back.
  void collect(bool final, bool hungUp);
  void armPort();

  ConnectionRecord* record_ = nullptr;
  LocalConnection* local_ = nullptr;
  int workerSet_ = -1;  // start event, timer, and the reply set while the worker serves
  int replySet_ = -1;   // the port, armed one-shot by each launch()
  int timer_ = -1;
  std::atomic<int> state_{kBusy};
  std::atomic<Clock::rep> readyAt_{0};
  std::atomic<Clock::rep> ended_{0};
  std::atomic<bool> lost_{false};
  Flight flight_;  // owned like the frame buffer

  std::mutex modeMutex_;  // serveFor(), serveOnThread() and close() one at a time
  std::atomic<uint32_t> watchedBy_{0};  // the window whose waiter takes the replies; 0: worker
  bool threadOnly_ = false;             // under modeMutex_
};

}  // namespace brennix
