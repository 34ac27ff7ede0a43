#include "core/library.h"

#include <unistd.h>

#include <cstring>
#include <new>

#include "core/process_token.h"
#include "serial/serial_worker.h"

namespace brennix {
namespace {

bool ownedBy(const ConnectionRecord& record, const ProcessToken& process) {
  return record.ownerPid.load(std::memory_order_acquire) == process.pid &&
         record.ownerStartTime.load(std::memory_order_acquire) == process.startTime;
}

// A record may be handed out when it is free or when the process that holds it has died.
bool isAvailable(const ConnectionRecord& record) {
  if (record.inUse.load(std::memory_order_acquire) == 0) return true;
  return !isRunning(ProcessToken{record.ownerPid.load(std::memory_order_acquire),
                                 record.ownerStartTime.load(std::memory_order_acquire)});
}

void initialiseTable(SharedTable& table) {
  table.attachCount.store(1, std::memory_order_relaxed);
  for (ConnectionRecord& record : table.records) record.framing = MB_FRAMING_RTU;
}

// A new connection starts clean: nothing of the record's previous holder (window, results,
// traffic, replies) is visible to the new one. Only the TCP transaction counter carries on.
void prepareRecord(ConnectionRecord& record, const ProcessToken& owner, uint16_t framing,
                   int32_t timeoutMs) {
  record.rtsKeying = 0;
  record.workerRunning.store(0, std::memory_order_relaxed);
  record.notifyWindow.store(0, std::memory_order_relaxed);
  record.responseMessage.store(0, std::memory_order_relaxed);
  record.userValue = 0;
  record.framing = framing;
  record.timeoutMs = timeoutMs;
  record.busy.store(0, std::memory_order_relaxed);
  record.request = ModbusRequest{};
  record.status.store(0, std::memory_order_relaxed);
  std::memset(record.data, 0, sizeof record.data);
  for (auto& entry : record.debugRing) entry.store(0, std::memory_order_relaxed);
  record.debugPos.store(0, std::memory_order_relaxed);
  record.transparent.store(0, std::memory_order_relaxed);
  std::memset(record.transparentBuffer, 0, sizeof record.transparentBuffer);
  record.transparentLength = 0;
  record.transparentReplyLength = 0;
  record.rtsOnDelayMs = 0;
  record.rtsOffDelayMs = 0;
  record.shutdown.store(0, std::memory_order_relaxed);
  record.connectionMessage.store(0, std::memory_order_relaxed);
  record.socketWindow.store(0, std::memory_order_relaxed);
  record.debugPosAtSend = 0;
  record.conversationBytes = 0;
  record.ownerPid.store(owner.pid, std::memory_order_relaxed);
  record.ownerStartTime.store(owner.startTime, std::memory_order_relaxed);
  record.inUse.store(1, std::memory_order_release);
}

// Ends what runs for the connection before its record goes: a modem call is hung up (and its
// end announced), the TCP thread and the serial worker are stopped.
void stopTransports(ConnectionRecord& record, LocalConnection& local) {
  if (local.call) local.call->hangUp();
  if (local.tcp) local.tcp->stop();
  stopSerialWorker(record, local);
}

}  // namespace

Library* Library::get() {
  static Library library;
  return library.table_ != nullptr ? &library : nullptr;
}

Library::Library() : self_(currentProcess()), attachedPid_(self_.pid) {
  lock_ = platform::NamedLock::open(kTableLockName);
  if (!lock_) return;
  platform::NamedLockGuard guard(*lock_);
  bool created = false;
  memory_ = platform::SharedMemory::openOrCreate(kTableName, sizeof(SharedTable), created);
  if (!memory_ || memory_->size() < sizeof(SharedTable)) {
    memory_.reset();
    return;
  }
  if (created) {
    table_ = new (memory_->data()) SharedTable{};
    initialiseTable(*table_);
  } else {
    table_ = static_cast<SharedTable*>(memory_->data());
    table_->attachCount.fetch_add(1, std::memory_order_relaxed);
  }
}

Library::~Library() {
  if (table_ == nullptr) return;
  if (static_cast<int32_t>(getpid()) != attachedPid_) {
    // A child forked from the process that attached holds copies of its connections only:
    // their threads and ports are not the child's to stop, and it never attached itself.
    for (auto& local : locals_) [[maybe_unused]] LocalConnection* copy = local.release();
    return;
  }
  for (int32_t id = 1; id <= MB_CONNECTIONS; ++id) close(id);
  // Unmapping drops this process's hold; once nobody holds the table the next process to load
  // the library starts from a fresh one, with the records of processes that died holding them
  // gone with it.
  platform::NamedLockGuard guard(*lock_);
  table_->attachCount.fetch_sub(1, std::memory_order_relaxed);
  table_ = nullptr;
  memory_.reset();
}

const ProcessToken& Library::self() {
  if (self_.pid != currentPid()) self_ = currentProcess();
  return self_;
}

ConnectionRecord* Library::record(int32_t id) {
  if (id < 1 || id > MB_CONNECTIONS) return nullptr;
  ConnectionRecord& candidate = table_->records[id - 1];
  if (candidate.inUse.load(std::memory_order_acquire) == 0) return nullptr;
  if (!ownedBy(candidate, self())) return nullptr;
  return locals_[static_cast<size_t>(id - 1)] ? &candidate : nullptr;
}

int32_t Library::allocate(uint16_t framing, int32_t timeoutMs) {
  std::lock_guard<std::mutex> local(mutex_);
  platform::NamedLockGuard guard(*lock_);
  for (size_t index = 0; index < MB_CONNECTIONS; ++index) {
    ConnectionRecord& candidate = table_->records[index];
    if (!isAvailable(candidate)) continue;
    auto resources = std::unique_ptr<LocalConnection>(new (std::nothrow) LocalConnection);
    if (!resources || !resources->wake.valid() || !resources->startEvent.valid()) return -1;
    locals_[index] = std::move(resources);
    prepareRecord(candidate, self(), framing, timeoutMs);
    return static_cast<int32_t>(index + 1);
  }
  return -1;
}

bool Library::close(int32_t id) {
  std::lock_guard<std::mutex> local(mutex_);
  ConnectionRecord* open = record(id);
  if (open == nullptr) return false;
  stopTransports(*open, *locals_[static_cast<size_t>(id - 1)]);
  releaseLocked(id);
  return true;
}

std::optional<Library::Waiter> Library::enterWait(int32_t id) {
  std::lock_guard<std::mutex> local(mutex_);
  const ConnectionRecord* open = record(id);
  if (open == nullptr) return std::nullopt;
  LocalConnection& connection = *locals_[static_cast<size_t>(id - 1)];
  // This caller may not wait on the notify window: the connection's own thread takes the replies
  // from now on.
  if (connection.tcp) connection.tcp->serveOnThread();
  connection.handoff.serveOnThread();
  TransactionEnd& ended = connection.ended;
  ended.enter();
  return Waiter{ended, *open};
}

int Library::transactionFd(int32_t id) {
  std::lock_guard<std::mutex> local(mutex_);
  if (record(id) == nullptr) return -1;
  LocalConnection& connection = *locals_[static_cast<size_t>(id - 1)];
  if (connection.tcp) connection.tcp->serveOnThread();
  connection.handoff.serveOnThread();
  return connection.ended.descriptor();
}

void Library::release(int32_t id) {
  std::lock_guard<std::mutex> local(mutex_);
  if (record(id) != nullptr) releaseLocked(id);
}

void Library::releaseLocked(int32_t id) {
  platform::NamedLockGuard guard(*lock_);
  ConnectionRecord& released = table_->records[id - 1];
  locals_[static_cast<size_t>(id - 1)]->ended.close();
  locals_[static_cast<size_t>(id - 1)].reset();
  released.workerRunning.store(0, std::memory_order_relaxed);
  released.busy.store(0, std::memory_order_relaxed);
  released.ownerPid.store(0, std::memory_order_relaxed);
  released.ownerStartTime.store(0, std::memory_order_relaxed);
  released.inUse.store(0, std::memory_order_release);
}

}  // namespace brennix
