// Writing a whole buffer: a pipe takes it in parts, and a failing descriptor says why.
#include "platform/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace platform {
namespace {

// More than a pipe holds, so the writer sees partial writes while the reader drains it.
TEST(WriteAll, APipeGetsEveryByteInOrder) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string sent(1 << 20, '\0');
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 % 251);
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;) received.append(chunk, got);
  });
  const bool written = writeAll(ends[1], sent.data(), sent.size());
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_TRUE(written);
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

TEST(WriteAll, AFailedWriteSaysWhy) {
  struct Case {
    const char* what;
    int fd;
    int error;
  };
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const Case cases[] = {
      {"a full device", full, ENOSPC},
      {"a closed descriptor", -1, EBADF},
  };
  const std::string bytes(100, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errno = 0;
    EXPECT_FALSE(writeAll(c.fd, bytes.data(), bytes.size()));
    EXPECT_EQ(errno, c.error);
  }
  ::close(full);
}

}  // namespace
}  // namespace platform
