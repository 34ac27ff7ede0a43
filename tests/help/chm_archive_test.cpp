// The built help files read back, their contents and links, and damaged files that must end in an
// error instead of a crash.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <random>

#include "help_test_support.h"
#include "tool/helpfile/help_contents.h"

namespace helptest {
namespace {

// The files that ContentsAndLinksOfEveryHelpFileResolve walks: the tool's help and four governor
// builds.
const char* const kHelpFiles[] = {"KELMORA_HELP.chm", "TLV-840001223.chm", "TLV-520000012.chm",
                                  "TLV-771000000.chm", "TLV-763000000.chm"};

// An entry's bytes read as UTF-8 text; an absent entry reads as an empty string, so contains()
// checks on it simply fail.
QString Page(const ChmArchive& archive, const QString& path) {
  return QString::fromUtf8(archive.entry(path).value_or(QByteArray()));
}

TEST(ChmArchive, FindsEntriesByAnySpellingOfTheirPath) {
  const auto archive = LoadBuilt("KELMORA_HELP.chm");
  ASSERT_TRUE(archive);
  // Backslash or slash separators, a leading slash and any letter case all name the same entry;
  // the normal form asserted below is trimmed, slash-separated, led by a slash and lower case.
  for (const char* path : {"html\\KELMORA_HELP.htm", "/html/KELMORA_HELP.htm", "HTML/kelmora_help.HTM"}) {
    EXPECT_TRUE(archive->contains(path)) << path;
  }
  EXPECT_FALSE(archive->contains("html\\Parameters.htm"));
  EXPECT_TRUE(Page(*archive, "html\\KELMORA_HELP.htm").contains("<title>Kelmora Help</title>"));
  EXPECT_EQ(ChmArchive::NormalPath(" html\\A.htm"), "/html/a.htm");
}

TEST(ChmArchive, ToolHelpContentsIsATree) {
  const auto archive = LoadBuilt("KELMORA_HELP.chm");
  ASSERT_TRUE(archive);
  // contentsPath names the sitemap entry; dereferencing entry() relies on the built file having
  // it.
  const std::vector<HelpContentsEntry> entries = ParseHelpContents(*archive->entry(archive->contentsPath()));
  ASSERT_GE(entries.size(), 10u);
  EXPECT_EQ(entries[0].name, "Kelmora Help");
  EXPECT_EQ(entries[0].local, "html\\KELMORA_HELP.htm");
  EXPECT_EQ(entries[0].depth, 0);
  // Depth counts list nesting: the root entry is at 0 and its children at 1, so the speed data
  // page sits two levels down.
  EXPECT_EQ(entries[1].depth, 1);
  const auto speedLog = std::find_if(entries.begin(), entries.end(),
                                     [](const HelpContentsEntry& e) { return e.name == "Speed data files"; });
  ASSERT_NE(speedLog, entries.end());
  EXPECT_EQ(speedLog->depth, 2);
}

// Every page of the contents, and every page a link points at, is in the file.
TEST(ChmArchive, ContentsAndLinksOfEveryHelpFileResolve) {
  // Captures the page part of each href, stopping at '#'. An href containing ':', such as an http:
  // link, or one starting with '#' does not match, so only links inside the file are checked.
  static const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)(#[^\"]*)?\""));
  for (const char* name : kHelpFiles) {
    const auto archive = LoadBuilt(name);
    ASSERT_TRUE(archive) << name;
    const std::vector<HelpContentsEntry> entries = ParseHelpContents(*archive->entry(archive->contentsPath()));
    ASSERT_FALSE(entries.empty()) << name;
    for (const HelpContentsEntry& entry : entries) {
      ASSERT_TRUE(archive->contains(entry.local)) << name << ": " << entry.local.toStdString();
      const QString page = Page(*archive, entry.local);
      // Each page is placed under a chm:/ root at its normal path, e.g.
      // chm:/html/chartrecorder.htm, so a relative link such as SpeedLog.htm resolves to
      // /html/SpeedLog.htm in the same folder.
      const QUrl base = QUrl(QStringLiteral("chm:/")).resolved(QUrl(ChmArchive::NormalPath(entry.local)));
      for (auto it = link.globalMatch(page); it.hasNext();) {
        const QString target = base.resolved(QUrl(it.next().captured(1))).path();
        EXPECT_TRUE(archive->contains(target)) << name << ": " << entry.local.toStdString() << " -> "
                                               << target.toStdString();
      }
    }
  }
}

TEST(ChmArchive, GovernorFilesDefineTheParametersOfTheirBuild) {
  struct Case {
    const char* file;
    const char* has;
    const char* hasNot;
  };
  // Each build's Parameters page must carry a parameter of its own and lack one that belongs to
  // another model.
  const Case cases[] = {
      {"TLV-840001223.chm", "Load Share Gain", "Speed Select"},
      {"TLV-520000012.chm", "Crank Time s", "Load Share Gain"},
      {"TLV-771000000.chm", "Fuel Clamp %", "Load Share Gain"},
      {"TLV-763000000.chm", "Speed Select", "Gear Teeth"},
  };
  for (const Case& c : cases) {
    const auto archive = LoadBuilt(c.file);
    ASSERT_TRUE(archive) << c.file;
    const QString parameters = Page(*archive, "html\\Parameters.htm");
    EXPECT_TRUE(parameters.contains(c.has)) << c.file;
    EXPECT_FALSE(parameters.contains(c.hasNot)) << c.file;
    EXPECT_FALSE(parameters.contains("See the governor's manual.")) << c.file << ": a parameter lacks its text";
    EXPECT_TRUE(archive->contains("html\\GovernorHelpContents.htm")) << c.file;
  }
}

class DamagedFiles : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // A null archive and a set error must go together: either an archive with None, or null with a
  // reason.
  static ChmArchive::LoadError loadError(const QString& path) {
    ChmArchive::LoadError error = ChmArchive::LoadError::None;
    const auto archive = ChmArchive::Load(path, error);
    EXPECT_EQ(archive == nullptr, error != ChmArchive::LoadError::None);
    return error;
  }

  QTemporaryDir dir;
};

TEST_F(DamagedFiles, MissingFileAndThingsThatAreNoHelpFile) {
  EXPECT_EQ(loadError(dir.filePath("none.chm")), ChmArchive::LoadError::Missing);
  EXPECT_EQ(loadError(write("empty.chm", {})), ChmArchive::LoadError::Damaged);
  EXPECT_EQ(loadError(write("text.chm", "ITSF but not really\r\n")), ChmArchive::LoadError::Damaged);
  // A folder path exists, so it counts as damaged, not missing.
  EXPECT_EQ(loadError(dir.path()), ChmArchive::LoadError::Damaged);
}

// A file on which chmlib itself reads out of bounds and crashes: the child takes the fall.
TEST_F(DamagedFiles, FileThatCrashesTheLibraryIsReportedAsDamaged) {
  EXPECT_EQ(loadError(QStringLiteral(KELMORA_HELP_TEST_DATA "/chmlib_crash.chm")), ChmArchive::LoadError::Damaged);
}

TEST_F(DamagedFiles, TruncatedFilesAreDamaged) {
  QFile file(BuiltHelp("KELMORA_HELP.chm"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray whole = file.readAll();
  // Cuts inside the header (16 and 96 bytes), at a quarter and a half, and 64 bytes short of the
  // end; each one must be refused.
  for (qsizetype length : {qsizetype{16}, qsizetype{96}, whole.size() / 4, whole.size() / 2, whole.size() - 64}) {
    EXPECT_EQ(loadError(write("cut.chm", whole.left(length))), ChmArchive::LoadError::Damaged) << length;
  }
}

// Bytes changed at random (a fixed seed): every file loads or is reported damaged.
TEST_F(DamagedFiles, CorruptedFilesLoadOrAreReportedNeverCrash) {
  QFile file(BuiltHelp("TLV-840001223.chm"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray whole = file.readAll();
  std::mt19937 random(20240611);
  int damaged = 0;
  const int variants = 150;
  for (int variant = 0; variant < variants; ++variant) {
    QByteArray bytes = whole;
    // One to eight changes per variant, each writing a random value at a random offset taken
    // modulo the file size.
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
      bytes[static_cast<qsizetype>(random() % static_cast<uint32_t>(bytes.size()))] = static_cast<char>(random());
    }
    const ChmArchive::LoadError error = loadError(write("changed.chm", bytes));
    // The file was just written, so a Missing result would be a wrong report.
    ASSERT_NE(error, ChmArchive::LoadError::Missing);
    if (error == ChmArchive::LoadError::Damaged) ++damaged;
  }
  // A variant may still load when its changes touch nothing that is checked, but across 150
  // variants at least one must be caught.
  EXPECT_GT(damaged, 0);
}

TEST(HelpContents, ToleratesDamagedMarkupAndDecodesEntities) {
  // Mixes quoted, single-quoted and unquoted attributes, an entity, a foreign object type, more
  // closing than opening lists, and an object cut off at the end.
  const QByteArray sitemap =
      "<ul><li><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A &amp; B\">"
      "<param name=\"Local\" value='html\\a.htm'></OBJECT>"
      "<ul><ul><ul><li><object type=text/sitemap><param name=Name value=Deep></object>"
      "<li><object type=\"text/other\"><param name=\"Name\" value=\"Other\"></object>"
      "</ul></ul></ul></ul></ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Top\"></object>"
      "<object type=\"text/sitemap\"><param name=\"Name\" value=\"Cut";
  const std::vector<HelpContentsEntry> entries = ParseHelpContents(sitemap);
  // The text/other object and the unterminated last object yield no entry.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "A & B");
  EXPECT_EQ(entries[0].local, "html\\a.htm");
  EXPECT_EQ(entries[1].name, "Deep");
  // Three lists opened after the first entry's list put Deep at depth 3; the surplus closing tags
  // bring Top back to 0 instead of failing.
  EXPECT_EQ(entries[1].depth, 3);
  EXPECT_EQ(entries[2].name, "Top");
  EXPECT_EQ(entries[2].depth, 0);
}

}  // namespace
}  // namespace helptest
