/*
 * Unpacks a compiled help file into memory. Load forks a child that opens the file with chm_lib
 * and writes every entry down a pipe. The parent reads that stream under one time limit and one
 * size limit, kills the child when either is exceeded, reaps it, and accepts the stream only when
 * the child exited with kChildOk. The stream is then parsed into entries keyed by NormalPath.
 * entry() looks paths up through the same normalization, so case and slash direction in a
 * requested path do not matter.
 */
#include "tool/helpfile/chm_archive.h"

#include <chm_lib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/write_all.h"

namespace {

// The child's stream: for each entry the length of its path (32 bits), the path, the length of
// its data (64 bits) and the data; a path length of 0 ends the stream.
constexpr int kChildOk = 0;
// Load treats every exit code other than kChildOk alike.
constexpr int kChildNotAHelpFile = 2;
constexpr int kChildBadEntry = 3;
// One deadline for the whole stream, not for each read.
constexpr int kUnpackTimeoutMs = 20000;
// Room beyond the data limit for the path and length fields that come before each entry's data.
constexpr qint64 kStreamOverhead = 1024 * 1024;

// State SendEntry carries through the enumeration: the pipe, the bytes sent so far, the entries
// sent, whether one failed, and one buffer reused for every entry's data.
struct ChildContext {
  int fd = -1;
  qint64 total = 0;
  int entries = 0;
  bool failed = false;
  std::vector<unsigned char> buffer;
};

int SendEntry(chmFile* file, chmUnitInfo* info, void* context) {
  auto& child = *static_cast<ChildContext*>(context);
  const auto length = static_cast<qint64>(info->length);
  const size_t pathLength = ::strnlen(info->path, CHM_MAX_PATHLEN);
  // Enumeration stops on an entry over kMaxEntryBytes, on one that would push the total past
  // kMaxTotalBytes, or on an empty path, which would read as the end marker.
  if (length > ChmArchive::kMaxEntryBytes || child.total + length > ChmArchive::kMaxTotalBytes ||
      pathLength == 0) {
    child.failed = true;
    return CHM_ENUMERATOR_FAILURE;
  }
  child.total += length;
  child.buffer.resize(static_cast<size_t>(length));
  // A read returning fewer bytes than the entry's length counts as a failure.
  if (length > 0 && chm_retrieve_object(file, info, child.buffer.data(), 0, length) != length) {
    child.failed = true;
    return CHM_ENUMERATOR_FAILURE;
  }
  const auto pathSize = static_cast<uint32_t>(pathLength);
  const auto dataSize = static_cast<uint64_t>(length);
  // Lengths go out in native byte order, and the parent reads them back with Take on the same
  // machine.
  if (!platform::writeAll(child.fd, &pathSize, sizeof pathSize) ||
      !platform::writeAll(child.fd, info->path, pathLength) ||
      !platform::writeAll(child.fd, &dataSize, sizeof dataSize) ||
      !platform::writeAll(child.fd, child.buffer.data(), child.buffer.size())) {
    child.failed = true;
    return CHM_ENUMERATOR_FAILURE;
  }
  ++child.entries;
  return CHM_ENUMERATOR_CONTINUE;
}

[[noreturn]] void UnpackInChild(const QByteArray& path, int fd) {
  // What the library (or a crash report) might print is of no use to the user.
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // The child's standard error goes to /dev/null.
  if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
  chmFile* file = chm_open(path.constData());
  // _exit ends the child without running the exit handlers and static destructors it inherited
  // from the parent.
  if (file == nullptr) ::_exit(kChildNotAHelpFile);
  ChildContext child;
  child.fd = fd;
  const int listed = chm_enumerate(file, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, SendEntry, &child);
  chm_close(file);
  const uint32_t end = 0;
  // The end marker is written only after a complete enumeration. A file with no entries is refused
  // as well.
  if (listed == 0 || child.failed || child.entries == 0 || !platform::writeAll(fd, &end, sizeof end)) {
    ::_exit(kChildBadEntry);
  }
  ::_exit(kChildOk);
}

// Everything the child writes, until it closes the pipe; empty on time-out or overflow.
std::optional<QByteArray> ReadStream(int fd) {
  QByteArray stream;
  QElapsedTimer clock;
  clock.start();
  char chunk[65536];
  for (;;) {
    // Each poll waits only for what is left of the single deadline.
    const qint64 left = kUnpackTimeoutMs - clock.elapsed();
    if (left <= 0) return std::nullopt;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    // A poll result of 0 is the time-out; a negative one other than EINTR is an error.
    if (polled <= 0) return std::nullopt;
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    // A read of 0 means the child's write end is closed and the stream is complete.
    if (got == 0) return stream;
    stream.append(chunk, got);
    // The stream is refused once it is longer than any valid one can be.
    if (stream.size() > ChmArchive::kMaxTotalBytes + kStreamOverhead) return std::nullopt;
  }
}

template <typename T>
bool Take(const QByteArray& stream, qsizetype& at, T& value) {
  // The bounds are checked before copying, and memcpy reads the value whatever its alignment in
  // the stream.
  if (stream.size() - at < static_cast<qsizetype>(sizeof value)) return false;
  std::memcpy(&value, stream.constData() + at, sizeof value);
  at += static_cast<qsizetype>(sizeof value);
  return true;
}

}  // namespace

// "Help\\Index.HTM" becomes "/help/index.htm".
QString ChmArchive::NormalPath(const QString& path) {
  QString normal = path.trimmed();
  normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!normal.startsWith(QLatin1Char('/'))) normal.prepend(QLatin1Char('/'));
  return normal.toLower();
}

std::shared_ptr<const ChmArchive> ChmArchive::Load(const QString& path, LoadError& error) {
  const QFileInfo info(path);
  if (!info.exists()) {
    error = LoadError::Missing;
    return nullptr;
  }
  // Damaged is set here, so each later nullptr return reports a damaged file; only a path that
  // does not exist gives Missing.
  error = LoadError::Damaged;
  if (!info.isFile()) return nullptr;

  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of any program the process later executes.
  if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  const QByteArray encoded = QFile::encodeName(path);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return nullptr;
  }
  if (child == 0) {
    ::close(fds[0]);
    UnpackInChild(encoded, fds[1]);
  }
  ::close(fds[1]);
  // The parent has already closed its write end, so the read sees end of file once the child's end
  // is closed.
  const std::optional<QByteArray> stream = ReadStream(fds[0]);
  ::close(fds[0]);
  // A child still running, hung or blocked on a full pipe, is killed so that the waitpid below
  // returns.
  if (!stream) ::kill(child, SIGKILL);
  int status = 0;
  // Reaping the child keeps it from staying a zombie. The loop retries when a signal interrupts
  // the wait.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A complete stream is still refused when the child did not exit normally with kChildOk.
  if (!stream || !WIFEXITED(status) || WEXITSTATUS(status) != kChildOk) return nullptr;

  auto archive = std::make_shared<ChmArchive>();
  archive->filePath_ = path;
  qsizetype at = 0;
  for (;;) {
    uint32_t pathSize = 0;
    if (!Take(*stream, at, pathSize)) return nullptr;
    // A path length of 0 ends the entries. Any bytes after it are ignored.
    if (pathSize == 0) break;
    if (stream->size() - at < static_cast<qsizetype>(pathSize)) return nullptr;
    const QString entryPath = QString::fromUtf8(stream->constData() + at, pathSize);
    at += pathSize;
    uint64_t dataSize = 0;
    // dataSize is checked against the bytes left before it is cast to a size.
    if (!Take(*stream, at, dataSize) || dataSize > static_cast<uint64_t>(stream->size() - at)) {
      return nullptr;
    }
    const auto size = static_cast<qsizetype>(dataSize);
    archive->entries_.insert(NormalPath(entryPath), stream->mid(at, size));
    // contentsPath_ keeps the first ".hhc" path as the file spells it, not normalized.
    if (archive->contentsPath_.isEmpty() && entryPath.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive)) {
      archive->contentsPath_ = entryPath;
    }
    at += size;
  }
  error = LoadError::None;
  return archive;
}

std::optional<QByteArray> ChmArchive::entry(const QString& path) const {
  const auto found = entries_.constFind(NormalPath(path));
  if (found == entries_.constEnd()) return std::nullopt;
  return found.value();
}

QString ChmArchive::contentsPath() const { return contentsPath_; }
