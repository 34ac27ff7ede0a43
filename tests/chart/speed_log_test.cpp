// The speed log: file names, the lines of a block, the rotation at the per-file count, the cap,
// the free-space check and write failures.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "chart_test_support.h"
#include "tool/chart/speed_log.h"

namespace charttest {
namespace {

TEST(LogFileNames, TwoDigitsBeforeTheExtensionAsItIsSpelt) {
  EXPECT_EQ(NumberedLogFileName("/x/MPU_DATA00.CSV", 0), "/x/MPU_DATA00.CSV");
  EXPECT_EQ(NumberedLogFileName("/x/MPU_DATA00.CSV", 1), "/x/MPU_DATA01.CSV");
  EXPECT_EQ(NumberedLogFileName("/x/speed07.csv", 16), "/x/speed16.csv");
  // With no extension the number goes in front, as the case shows: "ab" with 3 gives "03ab".
  EXPECT_EQ(NumberedLogFileName("ab", 3), "03ab");
  // FirstLogFileOfChoice starts the series at 00. It keeps a csv extension in the case it is spelt
  // and gives any other name a lowercase csv one.
  EXPECT_EQ(FirstLogFileOfChoice("/data/speed.csv"), "/data/speed00.csv");
  EXPECT_EQ(FirstLogFileOfChoice("/data/speed.txt"), "/data/speed00.csv");
  EXPECT_EQ(FirstLogFileOfChoice("/data/SPEED.CSV"), "/data/SPEED00.CSV");
  // A name without an extension keeps all its characters.
  EXPECT_EQ(FirstLogFileOfChoice("/data/speed"), "/data/speed00.csv");
}

// Each sample becomes one CRLF-ended line. A second write adds after the first instead of
// replacing it.
TEST(LogBlock, WritesOneLinePerSampleAndOnlyEverAppends) {
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath("x00.csv");
  const double samples[] = {250, 437.5, -3.25};
  ASSERT_TRUE(WriteLogBlock(path, samples, QLatin1Char('.')).ok);
  ASSERT_TRUE(WriteLogBlock(path, samples, QLatin1Char('.')).ok);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "250\r\n437.5\r\n-3.25\r\n250\r\n437.5\r\n-3.25\r\n");
  file.close();
  const double fraction[] = {0.5};
  // The separator argument reaches the text: 0.5 with a comma is written as 0,5 and becomes the
  // seventh line.
  ASSERT_TRUE(WriteLogBlock(path, fraction, QLatin1Char(',')).ok);
  EXPECT_EQ(LogLines(path).size(), 7);
  EXPECT_EQ(LogLines(path).back(), "0,5");
}

// Whatever is planted under the log's name instead of a regular file is left alone: a link is
// not followed, a pipe does not hang the window.
TEST(LogBlock, RefusesALinkOrAPipeUnderItsName) {
  QTemporaryDir dir;
  const QString victim = QDir(dir.path()).filePath("victim.txt");
  QFile file(victim);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("precious\n");
  file.close();
  const QString link = QDir(dir.path()).filePath("MPU_DATA00.CSV");
  // A link to an existing file: if it were followed, the victim's contents would change.
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
  const QString dangling = QDir(dir.path()).filePath("MPU_DATA01.CSV");
  const QString created = QDir(dir.path()).filePath("created.txt");
  // A dangling link: following it would create the file it names.
  ASSERT_EQ(::symlink(QFile::encodeName(created).constData(), QFile::encodeName(dangling).constData()), 0);
  const QString pipe = QDir(dir.path()).filePath("MPU_DATA02.CSV");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

  const double samples[] = {1, 2};
  // Every one of the three must fail with a non-empty error.
  for (const QString& path : {link, dangling, pipe}) {
    const LogWriteResult result = WriteLogBlock(path, samples, QLatin1Char('.'));
    EXPECT_FALSE(result.ok) << path.toStdString();
    EXPECT_FALSE(result.error.isEmpty());
  }
  EXPECT_EQ(LogLines(victim), QStringList{"precious\n"});
  EXPECT_FALSE(QFile::exists(created));
  // The series passes them by: the first free number is 03.
  EXPECT_EQ(NextFreeLogIndex(link, 0), 3);
}

TEST(LogFileNames, NextFreeNumberSkipsFilesHoldingData) {
  QTemporaryDir dir;
  const QString base = QDir(dir.path()).filePath("MPU_DATA00.CSV");
  EXPECT_EQ(NextFreeLogIndex(base, 0), 0);
  auto make = [&](int index, const QByteArray& bytes) {
    QFile file(NumberedLogFileName(base, index));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  make(0, "1\r\n");
  // An empty file counts as free, the same as one that is absent.
  make(1, QByteArray());  // empty: free
  make(2, "1\r\n");
  EXPECT_EQ(NextFreeLogIndex(base, 0), 1);
  // Starting at 2, the empty 01 below is not returned; 02 holds data, so the answer is 3.
  EXPECT_EQ(NextFreeLogIndex(base, 2), 3);
  for (int index = 3; index <= kLastLogFileIndex; ++index) make(index, "1\r\n");
  // Once every file up to kLastLogFileIndex holds data, the search ends on the last index instead
  // of wrapping to 00.
  EXPECT_EQ(NextFreeLogIndex(base, 3), kLastLogFileIndex);  // none free: the last is appended to
}

TEST_F(RecorderFixture, FileIsCompleteAtThePerFileCountAndTheNextFreeOneFollows) {
  // Each test block gives 30 samples, so the file is complete after the third block.
  f.chart.logLimits.samplesPerFile = 90;  // three blocks
  const QString earlier = logPath("MPU_DATA01.CSV");
  QFile kept(earlier);
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.write("old\r\nold\r\n");
  kept.close();

  for (int block = 0; block < 3; ++block) ProcessChartBlock(f, Block(static_cast<int16_t>(block)));
  EXPECT_EQ(LogLines(logPath("MPU_DATA00.CSV")).size(), 90);
  // Completing a file resets the per-file line count to 0 before anything goes into the next file.
  EXPECT_EQ(f.mpuLinesInFile, 0);
  // 01 holds an earlier log: it is kept, and the series goes on at 02.
  const QString next = logPath("MPU_DATA02.CSV");
  EXPECT_EQ(f.chart.mpuFileIndex, 2);
  EXPECT_EQ(f.mpuFileName, next);
  EXPECT_EQ(f.txt_filename_mpu_data.text, next);

  ProcessChartBlock(f, Block(77));
  const QStringList lines = LogLines(next);
  ASSERT_EQ(lines.size(), 30);
  EXPECT_EQ(lines.front(), "77");
  EXPECT_EQ(LogLines(earlier), (QStringList{"old", "old"}));
  // The total runs across files: 90 in 00 plus 30 in 02 gives 120, while the per-file count holds
  // only the 30.
  EXPECT_EQ(f.mpuSamplesTotal, 120);
  EXPECT_EQ(f.mpuLinesInFile, 30);
}

// Switching to the table and back, "Data Reset" and choosing the same file again each start a
// new series at the next free number: a log that holds data is never cut.
TEST_F(RecorderFixture, ReopeningTheRecorderKeepsEveryLogWithData) {
  for (int block = 0; block < 5; ++block) ProcessChartBlock(f, Block(static_cast<int16_t>(block)));
  const QStringList first = LogLines(logPath("MPU_DATA00.CSV"));
  ASSERT_EQ(first.size(), 150);

  struct Step {
    const char* what;
    std::function<void()> act;
    const char* expected;
  };
  const Step steps[] = {
      {"table and back", [&] { btnViewChartToggle_Click(f, 1); btnViewChartToggle_Click(f, 0); },
       "MPU_DATA01.CSV"},
      {"Data Reset", [&] { cmdMpuFileReset_Click(f); }, "MPU_DATA02.CSV"},
      {"same file chosen", [&] { cmdMpuFileName_Chosen(f, logPath("MPU_DATA.CSV")); }, "MPU_DATA03.CSV"},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(f.mpuFileName, logPath(QString::fromLatin1(step.expected))) << step.what;
    ProcessChartBlock(f, Block(9));
    // Each new file holds exactly the one block written after the step, so no step appended to an
    // earlier log.
    EXPECT_EQ(LogLines(f.mpuFileName), QStringList(30, "9")) << step.what;
  }
  // The first series' file is still the 150 lines written before the steps.
  EXPECT_EQ(LogLines(logPath("MPU_DATA00.CSV")), first);
}

TEST_F(RecorderFixture, LoggingStopsAtTheCapWithTheFullNotice) {
  f.chart.logLimits.samplesPerFile = 60;
  f.chart.logLimits.samplesCap = 100;
  // Trace: blocks 1 and 2 fill 00 with 60 lines and move on to 01; block 3 brings the total to 90;
  // block 4 reaches 120, past the cap of 100, and is still written whole.
  for (int block = 0; block < 4; ++block) ProcessChartBlock(f, Block(1));
  // 4 blocks: 120 samples, the first block at or past the cap is the last one written
  EXPECT_EQ(f.mpuSamplesTotal, 120);
  // The bar stops at 100 although 120 of 100 samples were written.
  EXPECT_EQ(f.chart.ProgressBar1.value, 100.0f);
  EXPECT_TRUE(f.chart.ProgressBar1.visible);
  // The full notice does not appear while the block that crossed the cap is being written.
  EXPECT_FALSE(f.chart.lblDataFileFull.visible);

  // The next block is not written: the bar is hidden and the full notice is shown.
  ProcessChartBlock(f, Block(1));
  EXPECT_EQ(f.mpuSamplesTotal, 120);
  EXPECT_FALSE(f.chart.ProgressBar1.visible);
  EXPECT_TRUE(f.chart.lblDataFileFull.visible);
  EXPECT_EQ(LogLines(logPath("MPU_DATA00.CSV")).size(), 60);
  EXPECT_EQ(LogLines(logPath("MPU_DATA01.CSV")).size(), 60);
  EXPECT_FALSE(QFile::exists(logPath("MPU_DATA02.CSV")));
  // The chart still takes all five blocks (150 samples), although only four reached the log.
  EXPECT_EQ(f.chart.Strip1.sampleCount(), 150);  // the chart goes on

  // A reset starts a new series at the next free number, 02, with the total back at 0.
  cmdMpuFileReset_Click(f);
  EXPECT_EQ(f.mpuFileName, logPath("MPU_DATA02.CSV"));
  ProcessChartBlock(f, Block(5));
  EXPECT_EQ(f.mpuSamplesTotal, 30);
  EXPECT_EQ(LogLines(logPath("MPU_DATA02.CSV")), QStringList(30, "5"));
  EXPECT_EQ(LogLines(logPath("MPU_DATA00.CSV")).size(), 60);
}

TEST_F(RecorderFixture, ProgressFollowsTheShareOfTheCap) {
  f.chart.logLimits.samplesCap = 1000;
  ProcessChartBlock(f, Block(1));
  // 30 of 1000 samples is 3 per cent; after the second block, 60 is 6.
  EXPECT_EQ(f.chart.ProgressBar1.value, 3.0f);  // 3 per cent
  ProcessChartBlock(f, Block(1));
  EXPECT_EQ(f.chart.ProgressBar1.value, 6.0f);
}

TEST_F(RecorderFixture, DriveFullAtOrBelow100KiBStopsLoggingOnce) {
  uint64_t freeBytes = 101 * 1024;
  QStringList folders;
  // The free-space hook records which folder it was asked about, so the test can check that it is
  // the log's own folder.
  f.chart.logLimits.freeBytes = [&](const QString& folder) {
    folders << folder;
    return std::optional<uint64_t>(freeBytes);
  };
  ProcessChartBlock(f, Block(1));
  EXPECT_EQ(f.mpuSamplesTotal, 30);
  EXPECT_EQ(folders.value(0), dir.path());

  // 103423 bytes divided by 1024 is 100 KiB, which is at or below the limit; 101 KiB was above it.
  freeBytes = 100 * 1024 + 1023;  // 100 KiB once divided
  ProcessChartBlock(f, Block(2));
  EXPECT_EQ(messages, QStringList{"Drive Full"});
  EXPECT_FALSE(f.mpuLoggingOn);
  EXPECT_EQ(f.mpuSamplesTotal, 30);
  // Once logging is off, a further block gives no second message and writes nothing. The chart
  // still has all three blocks (90 samples).
  ProcessChartBlock(f, Block(3));
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(LogLines(logPath("MPU_DATA00.CSV")).size(), 30);
  EXPECT_EQ(f.chart.Strip1.sampleCount(), 90);
}

TEST_F(RecorderFixture, ChosenFileStartsItsOwnSeriesAndCancelChangesNothing) {
  // With 30 samples per file, one block completes 00 and moves the series on to 01.
  f.chart.logLimits.samplesPerFile = 30;
  ProcessChartBlock(f, Block(1));
  // An empty choice, as from a cancelled dialog, leaves the name and the total unchanged.
  cmdMpuFileName_Chosen(f, QString());
  EXPECT_EQ(f.mpuFileName, logPath("MPU_DATA01.CSV"));
  EXPECT_EQ(f.mpuSamplesTotal, 30);

  // A chosen name starts its own series at 00 with the total reset to 0.
  cmdMpuFileName_Chosen(f, logPath("speed.csv"));
  EXPECT_EQ(f.mpuFileName, logPath("speed00.csv"));
  EXPECT_EQ(f.txt_filename_mpu_data.text, f.mpuFileName);
  EXPECT_EQ(f.mpuSamplesTotal, 0);
  ProcessChartBlock(f, Block(2));
  EXPECT_EQ(f.mpuFileName, logPath("speed01.csv"));
  EXPECT_EQ(LogLines(logPath("speed00.csv")).size(), 30);
}

// A failed write stops logging with a message; what was written before stays as it was.
TEST_F(RecorderFixture, WriteFailureStopsLoggingWithAMessage) {
  ProcessChartBlock(f, Block(4));
  const QString first = f.mpuFileName;
  ASSERT_EQ(LogLines(first).size(), 30);

  struct Case {
    const char* what;
    std::function<void()> breakIt;
  };
  const QString folder = logPath("gone");
  const Case cases[] = {
      {"link to a device planted", [&] { cmdMpuFileName_Chosen(f, logPath("full.csv"));
                            // The link planted under the chosen name points at a device that
                            // refuses writes. It sits where the next block is to be written.
                            ASSERT_EQ(::symlink("/dev/full", QFile::encodeName(f.mpuFileName)), 0); }},
      {"folder removed", [&] { ASSERT_TRUE(QDir().mkpath(folder));
                               cmdMpuFileName_Chosen(f, folder + "/speed.csv");
                               ASSERT_TRUE(QDir(folder).removeRecursively()); }},
  };
  for (const Case& c : cases) {
    messages.clear();
    c.breakIt();
    // The message must start with the name of the file that could not be written, the one just
    // chosen.
    ProcessChartBlock(f, Block(5));
    ASSERT_EQ(messages.size(), 1) << c.what;
    EXPECT_TRUE(messages[0].startsWith("The speed data could not be written to " + f.mpuFileName))
        << messages[0].toStdString();
    EXPECT_FALSE(f.mpuLoggingOn) << c.what;
    // The total is 0: choosing the file reset it, and the failed block was not counted.
    EXPECT_EQ(f.mpuSamplesTotal, 0) << c.what;
    // A second block after the failure writes nothing and gives no second message.
    ProcessChartBlock(f, Block(6));
    EXPECT_EQ(messages.size(), 1) << c.what;
  }
  EXPECT_EQ(LogLines(first), QStringList(30, "4"));
}

// File systems the test mounts itself (needs root; skipped otherwise).
class MountedFolder : public RecorderFixture {
 protected:
  // The mount needs root. Without it, this returns false and the calling test skips itself.
  bool mountTmpfs(const char* options) {
    mountPoint = logPath("mnt");
    if (::geteuid() != 0 || !QDir().mkpath(mountPoint)) return false;
    mounted = ::mount("tmpfs", QFile::encodeName(mountPoint), "tmpfs", 0, options) == 0;
    return mounted;
  }
  void TearDown() override {
    // The lazy detach unmounts even while something in the folder is still open.
    if (mounted) ::umount2(QFile::encodeName(mountPoint), MNT_DETACH);
  }
  QString mountPoint;
  bool mounted = false;
};

TEST_F(MountedFolder, NearlyFullFileSystemGivesDriveFull) {
  if (!mountTmpfs("size=256k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  // The real free-space check replaces the fixture's hook, so the tmpfs's own free space is
  // measured.
  f.chart.logLimits.freeBytes = FreeBytesOnDisk;
  cmdMpuFileName_Chosen(f, mountPoint + "/speed.csv");
  ProcessChartBlock(f, Block(1));
  ASSERT_EQ(f.mpuSamplesTotal, 30);

  QFile filler(mountPoint + "/filler");
  ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
  filler.write(QByteArray(180 * 1024, 'x'));
  filler.close();
  // The filler must leave at most 100 KiB free, or the next block would not hit the Drive Full
  // check.
  ASSERT_LE(*FreeBytesOnDisk(mountPoint) / 1024, 100u);
  ProcessChartBlock(f, Block(2));
  EXPECT_EQ(messages, QStringList{"Drive Full"});
  EXPECT_FALSE(f.mpuLoggingOn);
  EXPECT_EQ(LogLines(mountPoint + "/speed00.csv"), QStringList(30, "1"));
}

TEST_F(MountedFolder, FileSystemRunningOutKeepsOnlyWholeBlocks) {
  if (!mountTmpfs("size=64k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  // The free-space check is told there is room, so the writes run into the end of the space.
  cmdMpuFileName_Chosen(f, mountPoint + "/speed.csv");
  opt_filter_Click(f, 7);  // long sample texts fill the space sooner
  // Alternating large positive and negative values give long lines. The loop stops when logging
  // stops or after 2000 blocks.
  for (int block = 0; block < 2000 && f.mpuLoggingOn; ++block) {
    ProcessChartBlock(f, Block(static_cast<int16_t>(block % 2 ? 30000 : -30000)));
  }
  ASSERT_FALSE(f.mpuLoggingOn);
  ASSERT_EQ(messages.size(), 1);
  const QStringList lines = LogLines(f.mpuFileName);
  // The file holds exactly the lines counted and a multiple of 30: a block that did not fit is not
  // left half-written.
  EXPECT_EQ(lines.size(), f.mpuLinesInFile);
  EXPECT_EQ(lines.size() % 30, 0);
  for (const QString& line : lines) {
    bool number = false;
    // Every line must parse as a number, so no line was cut short at the end of the space.
    line.toDouble(&number);
    ASSERT_TRUE(number) << line.toStdString();
  }
}

TEST_F(MountedFolder, ReadOnlyFileSystemStopsLogging) {
  if (!mountTmpfs("size=64k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  // The remount makes the tmpfs read-only, so opening or writing the first file fails.
  ASSERT_EQ(::mount("tmpfs", QFile::encodeName(mountPoint), "tmpfs", MS_REMOUNT | MS_RDONLY,
                    "size=64k"), 0);
  cmdMpuFileName_Chosen(f, mountPoint + "/speed.csv");
  ProcessChartBlock(f, Block(1));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_FALSE(f.mpuLoggingOn);
}

}  // namespace
}  // namespace charttest
