// The worker thread of a serial connection: one transaction each time its start event is set.
#pragma once

#include "core/local_connection.h"
#include "core/shared_table.h"

namespace brennix {

// Starts the worker on an opened port. False when the thread cannot be started.
bool startSerialWorker(ConnectionRecord& record, LocalConnection& local);

// Ends the worker, cutting short whatever it waits for, and returns once the thread has ended.
// A transaction cut short this way is not announced. Does nothing when no worker runs.
void stopSerialWorker(ConnectionRecord& record, LocalConnection& local);

}  // namespace brennix
