/*
 * Handles the speed log's numbered CSV series and appends blocks of samples to it.
 * FirstLogFileOfChoice makes file 00 from the chosen name, NumberedLogFileName swaps in another
 * number, NextFreeLogIndex finds the first number that is missing or empty, and WriteLogBlock
 * appends one block as CR LF lines, taking back a partial write.
 */
#include "tool/chart/speed_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/write_all.h"
#include "tool/chart/number_text.h"
#include "tool/values/number_format.h"

namespace {

constexpr qsizetype kNumberAndExtension = 6;
constexpr qsizetype kExtension = 4;

QString WithoutLast(const QString& text, qsizetype n) { return text.left(std::max<qsizetype>(text.size() - n, 0)); }

QString SystemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

}  // namespace

std::optional<uint64_t> FreeBytesOnDisk(const QString& folder) {
  struct statvfs info {};
  if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0) return std::nullopt;
  // Blocks free to unprivileged writers, times the fragment size that statvfs counts them in.
  return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

QString NumberedLogFileName(const QString& name, int index) {
  // The name must end in two digits and a four-character extension: "log03.csv" with 7 gives
  // "log07.csv".
  return WithoutLast(name, kNumberAndExtension) + FormatNumber(index, "00") + name.right(kExtension);
}

int NextFreeLogIndex(const QString& name, int from) {
  for (int index = std::max(from, 0); index <= kLastLogFileIndex; ++index) {
    struct stat entry {};
    const QByteArray path = QFile::encodeName(NumberedLogFileName(name, index));
    if (::lstat(path.constData(), &entry) != 0) {
      if (errno == ENOENT) return index;
      // A name that cannot be checked for another reason is passed over, not used.
      continue;
    }
    // An empty regular file counts as free; a non-empty file, a link or a folder under the name is
    // passed over.
    if (S_ISREG(entry.st_mode) && entry.st_size == 0) return index;
  }
  // With every number taken, the last index is reused.
  return kLastLogFileIndex;
}

QString FirstLogFileOfChoice(const QString& chosen) {
  const bool hasExtension =
      chosen.size() >= kExtension && chosen[chosen.size() - kExtension] == QLatin1Char('.');
  const QString extension = chosen.right(kExtension);
  // A ".csv" chosen in capitals stays so: the series has the one spelling the user gave it.
  const bool csv = hasExtension && extension.compare(QLatin1String(".csv"), Qt::CaseInsensitive) == 0;
  return (hasExtension ? WithoutLast(chosen, kExtension) : chosen) + QStringLiteral("00") +
         (csv ? extension : QStringLiteral(".csv"));
}

LogWriteResult WriteLogBlock(const QString& path, std::span<const double> samples, QChar decimalPoint) {
  QByteArray lines;
  for (double sample : samples) {
    lines += DefaultNumberText(sample, decimalPoint).toLatin1();
    lines += "\r\n";
  }
  // Never truncated, never through a link planted under the name; a pipe without a reader must
  // not hang the window.
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const int fd = ::open(QFile::encodeName(path).constData(), flags, 0644);
  if (fd < 0) {
    if (errno == ELOOP) return {false, QStringLiteral("it is a symbolic link; it was left alone")};
    return {false, SystemError(errno)};
  }
  struct stat before {};
  // Checking through the open descriptor means the check and the write see the same file.
  if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
    ::close(fd);
    return {false, QStringLiteral("it is not a regular file; it was left alone")};
  }
  const off_t startLength = before.st_size;
  if (!platform::writeAll(fd, lines.constData(), static_cast<size_t>(lines.size()))) {
    // errno is saved before ftruncate and close can overwrite it.
    const int reason = errno;
    // Leave only whole lines behind: the part of this block that got in is taken out again.
    if (::ftruncate(fd, startLength) != 0) {
      ::close(fd);
      return {false, SystemError(reason) + QStringLiteral("; the last lines of the file may be incomplete")};
    }
    ::close(fd);
    return {false, SystemError(reason)};
  }
  // close can still report a failed write, so its result counts.
  if (::close(fd) != 0) return {false, SystemError(errno)};
  return {};
}
