// A save that fails part-way (folder missing or read-only, disk full) says so and leaves the
// previous file exactly as it was, with no stray temporary file beside it.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

#include "test_governor.h"
#include "tool/files/setup_file.h"
#include "tool/model/form1_model.h"

namespace {

// Bytes written as settings.txt before every test; each failed save must leave them in place byte
// for byte.
const QByteArray kPreviousFile = "7630\r\n0\r\n31\r\n";

class SaveFailureTest : public testing::Test {
 protected:
  // Identifies the test governor so that a save has a full table to write, then creates the target
  // with kPreviousFile, so every failure case has an older file it must not touch.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    testgov::IdentifyTestGovernor(f);
    target = dir.filePath(QStringLiteral("settings.txt"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    ASSERT_EQ(old.write(kPreviousFile), kPreviousFile.size());
  }

  // Lists hidden files too, so a dot-named leftover beside settings.txt also makes the listing
  // differ from the single expected name.
  void ExpectPreviousFileIntact() {
    EXPECT_EQ(testgov::FileBytes(target), kPreviousFile);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("settings.txt")});
  }

  QTemporaryDir dir;
  Form1Model f;
  QString target;
};

// The parent folders do not exist, so the save fails before writing; the message must begin with
// the exact path it was given.
TEST_F(SaveFailureTest, MissingFolder) {
  const QString path = dir.filePath(QStringLiteral("no/such/folder/settings.txt"));
  EXPECT_TRUE(SaveSetupFile(f, path).startsWith(QStringLiteral("Error: cannot write ") + path));
  ExpectPreviousFileIntact();
}

TEST_F(SaveFailureTest, ReadOnlyFolder) {
  // The superuser can write into the folder whatever its permission bits say, so the failure this
  // test needs would never happen.
  if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  // Read and execute only: the folder can be listed and entered, but no file can be created in it
  // or renamed within it.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  const QString error = SaveSetupFile(f, target);
  // Write permission is given back before any check, so the checks and the removal of the
  // temporary folder work whatever the outcome.
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
  EXPECT_TRUE(error.startsWith(QStringLiteral("Error: cannot write "))) << error.toStdString();
  ExpectPreviousFileIntact();
}

// The process may write no file beyond a few bytes: the disk is full as far as it can tell.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored first because the default action for a write past RLIMIT_FSIZE ends the
  // process; when it is ignored, the write fails instead. Only the soft limit is lowered and the
  // hard limit is kept, so the destructor can raise it again. ok_ is false if setrlimit refuses.
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  // A copy would restore the limit and the handler a second time, so copying is not allowed.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
  bool ok_ = false;
};

TEST_F(SaveFailureTest, DiskFull) {
  QString error;
  {
    // 16 bytes is far below the saved table, so the save fails part-way. The inner scope lifts the
    // limit before the checks read the folder.
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.ok());
    error = SaveSetupFile(f, target);
  }
  EXPECT_TRUE(error.startsWith(QStringLiteral("Error: cannot write ") + target))
      << error.toStdString();
  ExpectPreviousFileIntact();
}

}  // namespace
