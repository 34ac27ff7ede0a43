// Lookup used by every exported call: the record of an id that this process may use.
#pragma once

#include "core/library.h"

namespace brennix {

// The open record of `id` owned by this process, or null (bad id, table not mapped).
inline ConnectionRecord* findRecord(int32_t id) {
  Library* library = Library::get();
  return library != nullptr ? library->record(id) : nullptr;
}

// True while a transaction of the connection runs; its results are complete once it is false.
inline bool isBusy(const ConnectionRecord& record) {
  return record.busy.load(std::memory_order_acquire) != 0;
}

}  // namespace brennix
