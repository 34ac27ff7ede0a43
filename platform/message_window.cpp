#include "platform/message_window.h"

#include "platform/endpoint_cache.h"
#include "platform/local_windows.h"
#include "platform/runtime_folder.h"
#include "platform/timer_thread.h"
#include "platform/unique_fd.h"
#include "platform/window_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>

namespace platform {
namespace {

// One message on the pipe. Every record is written with a single write() of fewer than
// PIPE_BUF bytes, so records never interleave; the magic word detects foreign bytes.
struct Record {
  uint32_t magic;
  uint32_t message;
  uint32_t wParam;
  uint32_t lParam;
};
constexpr uint32_t kRecordMagic = 0x4B4D5731;
// Ticks of this window's own timers travel under a private code and become WM_TIMER on receipt.
constexpr uint32_t kTimerTick = 0xFFFF0000u | WM_TIMER;
// Room for 16384 waiting messages.
constexpr int kPipeCapacity = 256 * 1024;

std::atomic<uint32_t> nextCounter{0};
std::atomic<uint32_t> nextTemporary{0};

// Leftovers of dead processes are swept once per process and folder, when its first window
// is made; later ones are removed when a post or isWindow() runs into them.
void sweepOnce(const runtime_folder::Folder& dir) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  const std::lock_guard<std::mutex> lock(mutex);
  if (swept.insert(dir.path).second) window_path::sweepStale(dir.get());
}

bool writeRecord(int fd, const Record& record) {
  return writeWithoutPipeSignal(fd, &record, sizeof record) == static_cast<ssize_t>(sizeof record);
}

// Makes the FIFO under a temporary name first, so a window never appears under its real name
// before its reader is open.
bool makeTemporaryPipe(int dirFd, const std::string& name, UniqueFd& readFd,
                       UniqueFd& keepAliveFd) {
  unlinkat(dirFd, name.c_str(), 0);
  if (mkfifoat(dirFd, name.c_str(), 0600) != 0) return false;
  readFd = UniqueFd(openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  struct stat info {};
  if (readFd.valid() && fstat(readFd.get(), &info) == 0 && S_ISFIFO(info.st_mode) &&
      fchmod(readFd.get(), 0600) == 0) {
    // The owner keeps a writer open too: without one, poll() would report a hang-up after the
    // last poster closed its end and the reader would spin.
    keepAliveFd =
        UniqueFd(openat(dirFd, name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  }
  if (!keepAliveFd.valid()) {
    readFd.reset();
    unlinkat(dirFd, name.c_str(), 0);
    return false;
  }
  fcntl(readFd.get(), F_SETPIPE_SZ, kPipeCapacity);  // the default 64 KiB serves as well
  return true;
}

// Links the temporary pipe to a free handle name of this process; 0 when none is free.
WindowHandle publish(int dirFd, const std::string& temporaryName) {
  const uint32_t base = static_cast<uint32_t>(getpid()) << window_path::kCounterBits;
  for (uint32_t attempt = 0; attempt <= window_path::kCounterMask; ++attempt) {
    const WindowHandle handle = base | (nextCounter++ & window_path::kCounterMask);
    if (handle == 0) continue;
    const std::string name = window_path::endpointName(handle);
    if (linkat(dirFd, temporaryName.c_str(), dirFd, name.c_str(), 0) == 0) return handle;
    if (errno != EEXIST) return 0;
    // The name is taken: by a live window of ours, or left behind by a dead process that had
    // our pid. Only this process makes names with its pid, so a stale one may be replaced.
    window_path::Endpoint state = window_path::Endpoint::Missing;
    const UniqueFd live(window_path::openForWriting(dirFd, name, state));
    if (live.valid()) continue;
    if (unlinkat(dirFd, name.c_str(), 0) == 0 &&
        linkat(dirFd, temporaryName.c_str(), dirFd, name.c_str(), 0) == 0) {
      return handle;
    }
  }
  return 0;
}

bool sameFile(int dirFd, const std::string& name, int fd) {
  struct stat named {};
  struct stat opened {};
  return fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Reads what is left in the pipe after foreign bytes broke the record boundaries.
void discardWaiting(int fd) {
  std::array<char, 4096> sink{};
  while (::read(fd, sink.data(), sink.size()) > 0) {
  }
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

struct MessageWindow::Internals {
  Internals(std::shared_ptr<const UniqueFd> dir, std::shared_ptr<local_windows::LocalWindow> own)
      : folder(std::move(dir)),
        local(std::move(own)),
        timers([this](uint32_t id, uint32_t generation) {
          return writeRecord(local->postFd.get(), Record{kRecordMagic, kTimerTick, id, generation});
        }) {}

  std::shared_ptr<const UniqueFd> folder;  // the windows folder, where the endpoint is named
  // Declared in this order so that the timer thread stops before the pipe it writes to can close.
  std::shared_ptr<local_windows::LocalWindow> local;  // the pipe and what the window is waited on by
  TimerThread timers;
};

std::unique_ptr<MessageWindow> MessageWindow::create() {
  const runtime_folder::Folder dir = runtime_folder::open(window_path::kWindowsFolder);
  if (!dir.valid()) return nullptr;
  sweepOnce(dir);

  const std::string temporaryName =
      ".new-" + std::to_string(getpid()) + "-" + std::to_string(nextTemporary++);
  UniqueFd readFd;
  UniqueFd keepAliveFd;
  if (!makeTemporaryPipe(dir.get(), temporaryName, readFd, keepAliveFd)) return nullptr;
  const WindowHandle handle = publish(dir.get(), temporaryName);
  unlinkat(dir.get(), temporaryName.c_str(), 0);
  if (handle == 0) return nullptr;
  auto local = std::make_shared<local_windows::LocalWindow>(std::move(readFd), std::move(keepAliveFd));
  if (!local->watches.valid()) {
    unlinkat(dir.get(), window_path::endpointName(handle).c_str(), 0);
    return nullptr;
  }
  const int pipeFd = local->readFd.get();
  local_windows::add(handle, local);
  auto internals = std::make_unique<Internals>(dir.fd, std::move(local));
  return std::unique_ptr<MessageWindow>(new MessageWindow(handle, pipeFd, std::move(internals)));
}

MessageWindow::MessageWindow(WindowHandle handle, int readFd, std::unique_ptr<Internals> internals)
    : handle_(handle), fd_(readFd), internals_(std::move(internals)) {}

// The pipe itself closes once a post under way to the window has let it go as well.
MessageWindow::~MessageWindow() {
  local_windows::remove(handle_);
  const std::shared_ptr<const UniqueFd> folder = internals_->folder;
  const std::shared_ptr<local_windows::LocalWindow> local = internals_->local;
  internals_.reset();
  // Remove the name unless a newer window already took it over.
  const std::string name = window_path::endpointName(handle_);
  if (sameFile(folder->get(), name, fd_)) unlinkat(folder->get(), name.c_str(), 0);
}

int MessageWindow::fd() const { return internals_->local->watches.fd(); }

std::optional<WindowMessage> MessageWindow::tryGet() {
  if (!internals_->local->watches.runReady()) return std::nullopt;
  return readMessage();
}

std::optional<WindowMessage> MessageWindow::readMessage() {
  for (;;) {
    Record record{};
    const ssize_t got = ::read(fd_, &record, sizeof record);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    if (got != static_cast<ssize_t>(sizeof record) || record.magic != kRecordMagic) {
      discardWaiting(fd_);
      return std::nullopt;
    }
    if (record.message != kTimerTick) {
      return WindowMessage{record.message, record.wParam, record.lParam};
    }
    if (internals_->timers.takeTick(record.wParam, record.lParam)) {
      return WindowMessage{WM_TIMER, record.wParam, 0};
    }
    // A tick of a timer killed or restarted since: dropped.
  }
}

// Waits first and reads then: a message that is already there makes the wait return at once,
// and one that is not costs no read that finds nothing. The watches that woke the wait have run
// by the time the pipe is read, so a message they posted is taken at once.
std::optional<WindowMessage> MessageWindow::get(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const int waitMs = timeoutMs < 0 ? -1 : remainingMs(deadline);
    const int ready = internals_->local->watches.wait(waitMs);
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready == 0) return std::nullopt;
    if (ready > 0) {
      if (auto message = readMessage()) return message;
    }
  }
}

void MessageWindow::setTimer(uint32_t timerId, int intervalMs) {
  internals_->timers.set(timerId, intervalMs);
}

void MessageWindow::killTimer(uint32_t timerId) { internals_->timers.kill(timerId); }

bool postMessage(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam) {
  if (window == 0) return false;
  const Record record{kRecordMagic, message, wParam, lParam};
  switch (local_windows::post(window, &record, sizeof record)) {
    case local_windows::Post::Written: return true;
    case local_windows::Post::Refused: return false;
    case local_windows::Post::NotListed: break;
  }
  return endpointCache().write(window, &record, sizeof record);
}

bool isWindow(WindowHandle window) {
  if (window == 0) return false;
  return endpointCache().isLive(window);
}

bool otherProcessHasWindow() {
  const runtime_folder::Folder dir = runtime_folder::open(window_path::kWindowsFolder);
  return dir.valid() && window_path::liveWindowOfOtherProcess(dir.get());
}

}  // namespace platform
