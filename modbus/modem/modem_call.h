// A data-modem call in the process that placed it: it follows the dial on a thread of its own
// until the modem answers, hands a connected call to the serial worker (no RTS keying), watches
// the line through the worker for the remote side's hang-up, and announces the call's events
// with the connection message: wParam 1 connected (lParam the id), 2 ended (lParam the id).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>

#include "core/shared_table.h"
#include "modem/hayes.h"
#include "serial/line_watch.h"

namespace brennix {

struct LocalConnection;

class ModemCall final : public LineWatch {
 public:
  // The call of connection `id`, whose dial command has just gone out on local.port.
  ModemCall(ConnectionRecord& record, LocalConnection& local, int32_t id);
  ~ModemCall() override;
  ModemCall(const ModemCall&) = delete;
  ModemCall& operator=(const ModemCall&) = delete;

  // Starts following the dial. False when the thread cannot be started.
  bool follow();
  // True once the call is connected and its worker runs: transactions may start.
  bool carriesTransactions() const { return carrying_.load(std::memory_order_acquire); }
  // Ends the call from this side (close or abort): its end is announced when it was being
  // dialed or up, and following the dial stops. The worker and the port are the caller's to
  // stop and close.
  void hangUp();

  bool onLineInput(const uint8_t* bytes, size_t length) override;
  void onLineHangUp() override;

 private:
  void awaitAnswer();
  void connect();
  void fail(std::string_view text);
  bool end(std::string_view text);
  void post(uint32_t event);

  ConnectionRecord& record_;
  LocalConnection& local_;
  const int32_t id_;
  std::mutex stateMutex_;  // one announcement per event: the call's end is told once
  bool active_ = true;     // dialing or connected
  std::atomic<bool> carrying_{false};
  HangUpNotice notice_;    // worker thread only
  std::thread thread_;
};

}  // namespace brennix
