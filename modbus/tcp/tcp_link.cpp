#include "tcp/tcp_link.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include "codec/codec.h"
#include "core/debug_log.h"

namespace brennix {
namespace {

constexpr uint32_t kCloseWindow = platform::WM_USER + 1;
constexpr uint32_t kSocketEvent = platform::WM_USER + 2;
constexpr uint32_t kReplyTimer = 1;     // WM_TIMER's wParam for the reply time-out
constexpr int64_t kReplyGraceMs = 500;  // the reply deadline is timeoutMs + this after sending
constexpr uint8_t kMaskWrite = 22;      // not carried over TCP
constexpr size_t kTransparentCrcBytes = 2;  // an RTU CRC ends a transparent string: not sent

int64_t replyDeadlineMs(int32_t timeoutMs) {
  return std::clamp<int64_t>(int64_t{timeoutMs} + kReplyGraceMs, 0, INT_MAX);
}

// What woke the connection's thread (the epoll data of each descriptor it waits on).
enum Source : uint32_t { kSocket = 1, kOwnWindow = 2, kStop = 4, kDeadline = 8 };

}  // namespace

std::unique_ptr<TcpLink> TcpLink::start(int socketFd, ConnectionRecord& record, int32_t id,
                                        TransactionEnd& ended) {
  auto window = platform::MessageWindow::create();
  if (!window) {
    ::close(socketFd);
    return nullptr;
  }
  std::unique_ptr<TcpLink> link(new TcpLink(socketFd, record, id, ended, std::move(window)));
  if (!link->stop_.valid() || !link->deadline_.valid() || link->threadSet_ < 0 ||
      !link->watchOnThread(link->window_->fd(), kOwnWindow) ||
      !link->watchOnThread(link->stop_.fd(), kStop) ||
      !link->watchOnThread(link->deadline_.fd(), kDeadline) ||
      !link->watchOnThread(link->socket_, kSocket)) {
    return nullptr;
  }
  try {
    link->thread_ = std::thread([raw = link.get()] { raw->run(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  record.socketWindow.store(link->window_->handle(), std::memory_order_release);
  link->serveFor(record.notifyWindow.load(std::memory_order_acquire));
  return link;
}

TcpLink::TcpLink(int socketFd, ConnectionRecord& record, int32_t id, TransactionEnd& ended,
                 std::unique_ptr<platform::MessageWindow> window)
    : socket_(socketFd),
      record_(record),
      id_(id),
      ended_(ended),
      window_(std::move(window)),
      threadSet_(epoll_create1(EPOLL_CLOEXEC)) {}

TcpLink::~TcpLink() {
  stop();
  ::close(socket_);
  if (threadSet_ >= 0) ::close(threadSet_);
}

void TcpLink::stop() {
  {
    const std::lock_guard<std::mutex> lock(modeMutex_);
    threadOnly_.store(true, std::memory_order_release);
    const platform::WindowHandle watched = watchedBy_.exchange(0, std::memory_order_acq_rel);
    if (watched != 0) platform::unwatchInWindow(watched, socket_);
  }
  stop_.raise();
  if (thread_.joinable()) thread_.join();
}

bool TcpLink::watchOnThread(int fd, uint32_t source) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u32 = source;
  return epoll_ctl(threadSet_, EPOLL_CTL_ADD, fd, &event) == 0;
}

// A closed socket is never watched: it would stay readable.
void TcpLink::socketOnThread(bool watched) {
  if (watched && !closed()) {
    watchOnThread(socket_, kSocket);  // already there: nothing changes
  } else {
    epoll_ctl(threadSet_, EPOLL_CTL_DEL, socket_, nullptr);
  }
}

// ---- who takes the replies ----------------------------------------------------------------

// The socket is watched in the new window before it leaves the old one's watch, so that no
// reply finds nobody watching.
void TcpLink::serveFor(platform::WindowHandle window) {
  const std::lock_guard<std::mutex> lock(modeMutex_);
  if (threadOnly_.load(std::memory_order_acquire) || closed()) window = 0;
  const platform::WindowHandle old = watchedBy_.load(std::memory_order_acquire);
  if (window == old) return;
  if (window != 0 && !platform::watchInWindow(window, socket_, *this)) window = 0;
  if (window == old) return;
  watchedBy_.store(window, std::memory_order_release);
  if (old != 0) platform::unwatchInWindow(old, socket_);
  socketOnThread(window == 0);
}

void TcpLink::serveOnThread() {
  if (threadOnly_.exchange(true, std::memory_order_acq_rel)) return;
  serveFor(0);
}

void TcpLink::takeArrived() {
  if (watchedBy_.load(std::memory_order_acquire) != 0) receive();
}

bool TcpLink::ready() {
  receive();
  return !closed();
}

// The window has dropped the watch: the connection's thread takes over, unless the socket has
// moved to another window meanwhile.
void TcpLink::windowClosed(platform::WindowHandle window) {
  platform::WindowHandle expected = window;
  if (watchedBy_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
    socketOnThread(true);
  }
}

// ---- caller's thread ----------------------------------------------------------------------

int32_t TcpLink::refuse(int32_t code) {
  record_.status.store(code, std::memory_order_relaxed);
  record_.transparent.store(0, std::memory_order_relaxed);
  record_.busy.store(0, std::memory_order_release);
  ended_.wakeWaiters();
  return code;
}

int32_t TcpLink::send() {
  if (closed()) return refuse(MB_ERR_INVALID_ID);
  uint8_t* adu = sendBuffer_ + mbap::kHeaderBytes;
  size_t aduLength = 0;
  if (record_.transparent.load(std::memory_order_relaxed) != 0) {
    const size_t length = static_cast<size_t>(std::max(record_.transparentLength, 0));
    if (length < kTransparentCrcBytes + mbap::kShortestAdu ||
        length - kTransparentCrcBytes > mbap::kMaxAduBytes) {
      return refuse(MB_ERR_TCP_SEND);
    }
    aduLength = length - kTransparentCrcBytes;
    std::memcpy(adu, record_.transparentBuffer, aduLength);
  } else {
    if (record_.request.function == kMaskWrite) return refuse(MB_ERR_TCP_FUNCTION);
    const codec::BuiltFrame built = codec::buildRequestAdu(record_.framing, record_.request,
                                                           record_.data, adu, mbap::kMaxAduBytes);
    if (built.status != MB_OK) return refuse(built.status);
    aduLength = built.length;
  }

  record_.transactionId = static_cast<uint16_t>(record_.transactionId + 1);
  mbap::writeHeader(record_.transactionId, aduLength, sendBuffer_);
  const size_t frameLength = mbap::kHeaderBytes + aduLength;
  sentTransaction_.store(record_.transactionId, std::memory_order_relaxed);
  // The request is logged before it goes out: once a reply can arrive, only the thread that
  // takes it writes to the log.
  record_.debugPosAtSend = ringIndex(record_.debugPos.load(std::memory_order_relaxed));
  appendToLog(record_, sendBuffer_, frameLength, 0);
  record_.conversationBytes = static_cast<uint32_t>(frameLength);
  requestsSent_.fetch_add(1, std::memory_order_relaxed);
  // The deadline runs before the request leaves, so that no reply can be taken before it starts,
  // and it is armed before the request is awaited (onDeadline relies on that order).
  deadline_.arm(replyDeadlineMs(record_.timeoutMs));
  awaiting_.store(true, std::memory_order_release);

  const ssize_t sent = ::send(socket_, sendBuffer_, frameLength, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent == static_cast<ssize_t>(frameLength)) return MB_OK;
  // Not sent whole. Unless the thread has ended the transaction meanwhile (the peer's close),
  // it ends here.
  if (!claimEnd()) return MB_OK;
  return refuse(MB_ERR_TCP_SEND);
}

// ---- the connection's thread --------------------------------------------------------------

void TcpLink::run() {
  platform::blockPipeSignalInThisThread();
  epoll_event events[4];
  for (;;) {
    const int count = epoll_wait(threadSet_, events, static_cast<int>(std::size(events)), -1);
    if (count < 0) {
      if (errno == EINTR) continue;
      return;
    }
    uint32_t woke = 0;
    for (int i = 0; i < count; ++i) woke |= events[i].data.u32;
    if ((woke & kStop) != 0) return;
    if ((woke & kOwnWindow) != 0 && !takeWindowMessages()) return;
    // A reply that has come is taken even when its deadline has passed meanwhile.
    if ((woke & kSocket) != 0) receive();
    if ((woke & kDeadline) != 0) onDeadline();
  }
}

// False when the window has been told to close.
bool TcpLink::takeWindowMessages() {
  while (const std::optional<platform::WindowMessage> message = window_->tryGet()) {
    if (!dispatch(*message)) return false;
  }
  return true;
}

// The socket window's procedure. Closing the window ends the connection as the peer's close
// does (a connection whose thread is gone could never end a transaction). False then.
bool TcpLink::dispatch(const platform::WindowMessage& message) {
  switch (message.message) {
    case kCloseWindow:
      onWindowClosed();
      return false;
    case kSocketEvent:
      receive();
      return true;
    case platform::WM_TIMER:
      if (message.wParam == kReplyTimer) onTimerMessage();
      return true;
    default:
      return true;  // nothing else is handled
  }
}

// ---- serving: one thread at a time ---------------------------------------------------------

void TcpLink::receive() {
  const std::lock_guard<std::mutex> lock(serving_);
  if (!closed()) receiveLocked();
}

// A firing ends the transaction awaited only when its deadline has passed. A request sent
// meanwhile has moved the deadline (before it was awaited, so a claim made here sees its
// deadline): its transaction is left running. A reply that has come is taken first: the thread
// that watches the socket may not have looked yet.
void TcpLink::onDeadline() {
  const std::lock_guard<std::mutex> lock(serving_);
  if (!deadline_.fired()) return;
  if (!closed()) receiveLocked();
  if (!claimEnd()) return;
  if (!deadline_.passed()) {
    awaiting_.store(true, std::memory_order_release);
    return;
  }
  onTimeout();
}

void TcpLink::onTimerMessage() {
  const std::lock_guard<std::mutex> lock(serving_);
  if (claimEnd()) onTimeout();
}

void TcpLink::onWindowClosed() {
  const std::lock_guard<std::mutex> lock(serving_);
  if (!closed()) onPeerClosed();
}

void TcpLink::receiveLocked() {
  // The part of a frame left from before the latest request (the rest of a garbled or late
  // reply) would be taken for the start of its reply.
  const uint32_t sent = requestsSent_.load(std::memory_order_relaxed);
  if (sent != requestsSeen_) {
    requestsSeen_ = sent;
    assembler_.reset();
  }
  const ssize_t got = ::recv(socket_, assembler_.space(), assembler_.room(), MSG_DONTWAIT);
  if (got == 0) {
    onPeerClosed();
    return;
  }
  if (got < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) onPeerClosed();
    return;
  }
  const size_t count = static_cast<size_t>(got);
  // Bytes that arrive while no request waits (a reply that came too late) are not logged: the
  // caller may be writing the next request to the log.
  if (awaiting_.load(std::memory_order_acquire)) {
    appendToLog(record_, assembler_.space(), count, kReceivedMark);
    record_.conversationBytes += static_cast<uint32_t>(count);
  }
  assembler_.added(count);
  uint8_t awaited[2];
  const uint16_t transaction = sentTransaction_.load(std::memory_order_relaxed);
  std::memcpy(awaited, &transaction, sizeof awaited);  // as it went out
  while (const std::optional<ReplyAssembler::Frame> frame = assembler_.next(awaited)) {
    takeFrame(*frame, awaited);
  }
}

// A frame answers the request when it carries the transaction identifier as sent and protocol
// 0; any other frame (a late reply, a stray one) is ignored and the deadline still holds.
void TcpLink::takeFrame(const ReplyAssembler::Frame& frame, const uint8_t (&awaited)[2]) {
  if (!awaiting_.load(std::memory_order_acquire)) return;
  if (std::memcmp(frame.header.transaction, awaited, sizeof awaited) != 0 ||
      frame.header.protocol != 0) {
    return;
  }
  if (!claimEnd()) return;
  const uint8_t* adu = frame.adu;
  const size_t aduLength = frame.header.length;
  int32_t status = MB_OK;
  if (adu == nullptr) {
    status = MB_ERR_TIMEOUT;
    record_.transparentReplyLength = 0;
  } else if (record_.transparent.load(std::memory_order_relaxed) != 0) {
    std::memcpy(record_.transparentBuffer, adu, aduLength);  // at most 518 of 540 bytes
    record_.transparentReplyLength = static_cast<uint32_t>(aduLength);
  } else {
    status = codec::checkReplyAdu(record_.framing, record_.request, adu, aduLength, record_.data);
  }
  finish(status, record_.debugPosAtSend, record_.conversationBytes);
}

// No reply in time: whatever part of a frame has arrived belongs to a transaction that is over.
void TcpLink::onTimeout() {
  assembler_.reset();
  record_.transparentReplyLength = 0;
  finish(MB_ERR_TIMEOUT, 0, 0);
}

// The peer closed the connection or it failed: a transaction waiting for its reply ends with
// 263, the connection takes no more requests, and the close is reported. The record stays
// reserved until the caller closes it, so that its id cannot be handed to another connection
// while the caller still holds it.
void TcpLink::onPeerClosed() {
  closed_.store(true, std::memory_order_release);
  socketOnThread(false);
  if (claimEnd()) {
    record_.transparentReplyLength = 0;
    finish(MB_ERR_TIMEOUT, record_.debugPosAtSend, record_.conversationBytes);
  }
  const uint32_t window = record_.notifyWindow.load(std::memory_order_acquire);
  if (window != 0) {
    platform::postMessage(window, record_.connectionMessage.load(std::memory_order_acquire),
                          MB_EVENT_TCP_CLOSED, static_cast<uint32_t>(id_));
  }
}

// ---- either thread ------------------------------------------------------------------------

platform::WindowHandle TcpLink::window() const { return window_->handle(); }

void TcpLink::post(const platform::WindowMessage& message) {
  platform::postMessage(window_->handle(), message.message, message.wParam, message.lParam);
}

// True for the one party (caller or thread) that ends the transaction waited for.
bool TcpLink::claimEnd() { return awaiting_.exchange(false, std::memory_order_acq_rel); }

void TcpLink::finish(int32_t status, uint32_t conversationStart, uint32_t conversationBytes) {
  record_.status.store(status, std::memory_order_relaxed);
  ended_.announce(record_, conversationStart, conversationBytes);
}

}  // namespace brennix
