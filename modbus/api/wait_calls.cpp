// Exported calls that wait for the end of a transaction without a notify window: a blocking wait
// with a time-out, and a descriptor for poll(), epoll and event loops.
#include "brennix/brennix.h"
#include "core/library.h"

using brennix::Library;
using brennix::TransactionEnd;

int32_t BrennixWaitTransaction(int32_t id, int32_t timeoutMs) {
  Library* library = Library::get();
  if (library == nullptr) return MB_ERR_INVALID_ID;
  const std::optional<Library::Waiter> waiter = library->enterWait(id);
  if (!waiter) return MB_ERR_INVALID_ID;
  switch (waiter->ended.wait(waiter->record, timeoutMs)) {
    case TransactionEnd::Outcome::Idle: return MB_OK;
    case TransactionEnd::Outcome::Running: return MB_ERR_BUSY;
    case TransactionEnd::Outcome::Closed: break;
  }
  return MB_ERR_INVALID_ID;
}

int32_t BrennixTransactionFd(int32_t id) {
  Library* library = Library::get();
  return library != nullptr ? library->transactionFd(id) : -1;
}
