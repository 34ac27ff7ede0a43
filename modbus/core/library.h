// The library's state in one process: its mapping of the shared connection table, the
// process-local resources of the connections it opened, and the rules for handing out and
// giving back records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "core/local_connection.h"
#include "core/shared_table.h"
#include "platform/named_lock.h"
#include "platform/shared_memory.h"

namespace brennix {

class Library {
 public:
  // Attaches to the table on first use and detaches when the library is unloaded. Null when the
  // table cannot be mapped: every call then gives its failure value.
  static Library* get();

  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Takes the first record, in index order, that is free or whose owner has died, for this
  // process, with fresh local resources. Returns the id 1..9, or -1 when none is free.
  int32_t allocate(uint16_t framing, int32_t timeoutMs);

  // The record of `id` when it is open and belongs to this process; null otherwise (an id
  // outside 1..9, a free record, or a record of another process).
  ConnectionRecord* record(int32_t id);
  // The local resources of an id for which record() is not null.
  LocalConnection& local(int32_t id) { return *locals_[static_cast<size_t>(id - 1)]; }

  // Ends the connection `id` of this process: stops its worker, closes its port and releases
  // the record. False when the id is not valid for this process.
  bool close(int32_t id);

  // Gives the record of `id` back after a connect that failed part-way.
  void release(int32_t id);

  // The record of `id` and the end of its transactions, with the calling thread registered as
  // a waiter, so that a close cannot take them away before the thread has left
  // TransactionEnd::wait(). Nothing when the id is not valid for this process.
  struct Waiter {
    TransactionEnd& ended;
    const ConnectionRecord& record;
  };
  std::optional<Waiter> enterWait(int32_t id);
  // The event descriptor of `id`; -1 when the id is not valid or no descriptor can be made.
  int transactionFd(int32_t id);

  SharedTable& table() { return *table_; }

 private:
  Library();
  const ProcessToken& self();
  void releaseLocked(int32_t id);

  std::unique_ptr<platform::NamedLock> lock_;
  std::unique_ptr<platform::SharedMemory> memory_;
  SharedTable* table_ = nullptr;
  ProcessToken self_;
  int32_t attachedPid_;
  std::mutex mutex_;  // connects and closes of this process's threads
  std::array<std::unique_ptr<LocalConnection>, MB_CONNECTIONS> locals_;
};

}  // namespace brennix
