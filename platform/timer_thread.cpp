/*
 * Runs every timer of one owner on a single helper thread, started by the first set, which sleeps
 * on a condition variable until the earliest due time. Each tick is handed to queueTick_ with the
 * timer's generation, and at most one tick per timer stays queued until takeTick clears the flag.
 * A tick whose generation no longer matches, because set renewed the timer or kill erased it, is
 * refused.
 */
#include "platform/timer_thread.h"

#include "platform/message_window.h"

#include <algorithm>

namespace platform {

namespace {
constexpr std::chrono::milliseconds kMinimumInterval{10};
}

TimerThread::~TimerThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void TimerThread::set(uint32_t id, int intervalMs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Timer& timer = timers_[id];
    // Intervals below 10 ms, including zero and negative values, run at 10 ms.
    timer.interval = std::max(std::chrono::milliseconds(intervalMs), kMinimumInterval);
    timer.due = Clock::now() + timer.interval;
    timer.generation = nextGeneration_++;
    timer.tickQueued = false;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
}

void TimerThread::kill(uint32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  timers_.erase(id);
}

bool TimerThread::takeTick(uint32_t id, uint32_t generation) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = timers_.find(id);
  if (found == timers_.end() || found->second.generation != generation) return false;
  found->second.tickQueued = false;
  return true;
}

TimerThread::Clock::time_point TimerThread::fireDue(Clock::time_point now) {
  Clock::time_point next = Clock::time_point::max();
  for (auto& [id, timer] : timers_) {
    if (timer.due <= now) {
      // queueTick_ is called with mutex_ held; when it returns false the flag stays clear, so the
      // next due time tries again.
      if (!timer.tickQueued) timer.tickQueued = queueTick_(id, timer.generation);
      timer.due += timer.interval;
      // After a long stall, resume from now instead of firing a burst of missed ticks.
      if (timer.due <= now) timer.due = now + timer.interval;
    }
    next = std::min(next, timer.due);
  }
  return next;
}

void TimerThread::run() {
  blockPipeSignalInThisThread();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const Clock::time_point next = fireDue(Clock::now());
    if (next == Clock::time_point::max()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, next);
    }
  }
}

}  // namespace platform
