// The tool's files in a build tree (everything beside the program) and in an installed layout
// (<prefix>/bin and <prefix>/share/kelmora): where shipped files are looked up, where the speed
// logs go.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tool/model/program_folders.h"

namespace {

class ProgramFolders : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir().mkpath(buildBin()));
    ASSERT_TRUE(QDir().mkpath(installedBin()));
    ASSERT_TRUE(QDir().mkpath(installedData()));
  }

  QString buildBin() const { return root.filePath("build/bin"); }
  QString installedBin() const { return root.filePath("usr/bin"); }
  QString installedData() const { return root.filePath("usr/share/kelmora"); }

  static void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  }

  QTemporaryDir root;
};

TEST_F(ProgramFolders, ShippedFilesAreLookedUpBesideTheProgramThenInTheDataFolder) {
  Touch(buildBin() + "/KELMORA_CONFIG_ver2.mdb");
  Touch(installedData() + "/KELMORA_CONFIG_ver2.mdb");
  Touch(installedData() + "/KELMORA_HELP.chm");
  Touch(installedBin() + "/KELMORA_HELP.chm");  // a copy beside the program wins
  struct Case {
    QString appDir;
    const char* name;
    QString expected;
  };
  const Case cases[] = {
      {buildBin(), "KELMORA_CONFIG_ver2.mdb", buildBin() + "/KELMORA_CONFIG_ver2.mdb"},
      {installedBin(), "KELMORA_CONFIG_ver2.mdb", installedData() + "/KELMORA_CONFIG_ver2.mdb"},
      {installedBin(), "KELMORA_HELP.chm", installedBin() + "/KELMORA_HELP.chm"},
      // Missing everywhere: the place where the file belongs, for the message that names it.
      {buildBin(), "TLV-999999999.chm", buildBin() + "/TLV-999999999.chm"},
      {installedBin(), "TLV-999999999.chm", installedData() + "/TLV-999999999.chm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appDir.toStdString() + " " + c.name);
    EXPECT_EQ(ShippedFilePath(c.appDir, QString::fromLatin1(c.name)), c.expected);
  }
}

TEST_F(ProgramFolders, InstalledLayoutIsRecognisedByItsDataFolder) {
  EXPECT_TRUE(IsInstalledProgramFolder(installedBin()));
  EXPECT_FALSE(IsInstalledProgramFolder(buildBin()));
  EXPECT_FALSE(IsInstalledProgramFolder(root.filePath("nowhere/bin")));
}

// The speed logs: beside a program in a build tree; never into an installed programs' folder
// (shared, and writable for root) nor into a folder that does not exist.
TEST_F(ProgramFolders, OwnFilesGoBesideABuildTreeProgramElseIntoTheCurrentFolder) {
  EXPECT_EQ(OwnFilesFolder(buildBin()), buildBin());
  EXPECT_EQ(OwnFilesFolder(installedBin()), QDir::currentPath());
  EXPECT_EQ(OwnFilesFolder(root.filePath("nowhere/bin")), QDir::currentPath());
}

}  // namespace
