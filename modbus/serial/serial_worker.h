// The worker thread of a serial connection: one transaction each time its start event is set;
// between them it keeps the deadlines of requests sent in place (see SendHandoff).
#pragma once

#include "core/local_connection.h"
#include "core/shared_table.h"

namespace brennix {

// Starts the worker on an opened port. False when the thread cannot be started.
bool startSerialWorker(ConnectionRecord& record, LocalConnection& local);

// Starts the transaction that the caller has filled in: sends it in place when the worker has
// offered that (see SendHandoff), else wakes the worker for it.
void startSerialTransaction(ConnectionRecord& record, LocalConnection& local);

// The connection's Modbus request built in its frame buffer; the reply it expects is at most as
// long as the buffer.
codec::BuiltFrame buildRequestFrame(const ConnectionRecord& record, LocalConnection& local);

// Checks the Modbus reply of `received` bytes in the frame buffer, stores the result as the
// connection's status, and logs the bytes.
void settleReply(ConnectionRecord& record, LocalConnection& local, size_t expectedReply,
                 size_t received);

// Ends the worker, cutting short whatever it waits for, and returns once the thread has ended.
// A transaction cut short this way is not announced. Does nothing when no worker runs.
void stopSerialWorker(ConnectionRecord& record, LocalConnection& local);

}  // namespace brennix
