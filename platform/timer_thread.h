// Periodic timers of one message window, driven by a helper thread that queues each tick into
// the window (internal to the platform library).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

class TimerThread {
 public:
  // Queues one tick of timer `id` in generation `generation`; true when it was queued.
  using QueueTick = std::function<bool(uint32_t id, uint32_t generation)>;

  explicit TimerThread(QueueTick queueTick) : queueTick_(std::move(queueTick)) {}
  ~TimerThread();
  TimerThread(const TimerThread&) = delete;
  TimerThread& operator=(const TimerThread&) = delete;

  void set(uint32_t id, int intervalMs);
  void kill(uint32_t id);

  // The window took a tick of (id, generation) from its queue: true when that timer still runs
  // in that generation, so the tick is to be delivered; a new tick may then be queued.
  bool takeTick(uint32_t id, uint32_t generation);

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    std::chrono::milliseconds interval{};
    Clock::time_point due;
    uint32_t generation = 0;
    bool tickQueued = false;
  };

  void run();
  // Queues the ticks that are due and returns when the next one falls due.
  Clock::time_point fireDue(Clock::time_point now);

  QueueTick queueTick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<uint32_t, Timer> timers_;
  uint32_t nextGeneration_ = 1;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
