// Our writer's output read by mdbtools' own command-line programs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"
#include "tool/config_builder/commands.h"
#include "tool/config_builder/csv.h"
#include "tool/model/config_database/config_db.h"
#include "tool/model/config_database/parmnames_layout.h"

namespace {

using configdb_test::RunProgram;

class MdbToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips unless all three mdbtools programs are on PATH, then builds a fresh database from the
    // repository CSV for each test.
    for (const char* tool : {"mdb-tables", "mdb-schema", "mdb-export"}) {
      if (!configdb_test::OnPath(tool)) GTEST_SKIP() << tool << " is not installed (Debian package mdbtools)";
    }
    path_ = dir_.File("KELMORA_CONFIG_ver2.mdb");
    const auto built = configdb::BuildDatabase(REPO_CSV, path_, configdb::kDatabasePassword);
    ASSERT_TRUE(built.ok) << built.error;
  }

  configdb_test::TempDir dir_;
  std::string path_;
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  // Splits on blanks and newlines only; a run of them produces no empty words.
  while ((at = text.find_first_not_of(" \n", at)) != std::string::npos) {
    const std::size_t end = text.find_first_of(" \n", at);
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

TEST_F(MdbToolsTest, TablesListsParmNamesAsUserTable) {
  const auto user = RunProgram({"mdb-tables", path_});
  ASSERT_EQ(user.exitCode, 0);
  EXPECT_EQ(Words(user.out), std::vector<std::string>{"ParmNames"});
  // -S also lists system tables, so the catalog MSysObjects appears beside ParmNames.
  const auto all = RunProgram({"mdb-tables", "-S", path_});
  ASSERT_EQ(all.exitCode, 0);
  EXPECT_EQ(Words(all.out), (std::vector<std::string>{"MSysObjects", "ParmNames"}));
}

TEST_F(MdbToolsTest, SchemaShowsEveryColumnInOrderWithItsType) {
  const auto schema = RunProgram({"mdb-schema", path_, "access"});
  ASSERT_EQ(schema.exitCode, 0);
  EXPECT_NE(schema.out.find("CREATE TABLE [ParmNames]"), std::string::npos) << schema.out;
  std::size_t at = 0;
  for (const jet::Column& column : configdb::ParmNamesColumns()) {
    // Text columns are shown with their length; every other type appears under the writer's name
    // for it.
    const std::string type = column.type == jet::ColumnType::Text ? "Text (255)" : jet::ColumnTypeName(column.type);
    const std::string line = "[" + column.name + "]\t\t\t" + type;
    // Searching from just past the previous match also checks that the columns appear in table
    // order.
    const std::size_t found = schema.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found + line.size();
  }
}

TEST_F(MdbToolsTest, ExportGivesTheSourceRecords) {
  const auto exported = RunProgram({"mdb-export", path_, "ParmNames"});
  ASSERT_EQ(exported.exitCode, 0);
  const auto got = configdb::ParseCsv(exported.out);
  const auto want = configdb::ParseCsv(configdb_test::ReadFile(REPO_CSV));
  ASSERT_TRUE(got.ok) << got.error;
  ASSERT_TRUE(want.ok);
  ASSERT_EQ(got.records.size(), want.records.size());
  const auto columns = configdb::ParmNamesColumns();
  for (std::size_t r = 0; r < want.records.size(); ++r) {
    ASSERT_EQ(got.records[r].size(), want.records[r].size()) << "record " << r;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string& g = got.records[r][c];
      const std::string& w = want.records[r][c];
      // The header row and text fields must match exactly.
      if (r == 0 || columns[c].type == jet::ColumnType::Text) {
        EXPECT_EQ(g, w) << "record " << r << ", " << columns[c].name;
      } else {  // mdb-export formats numbers its own way
        EXPECT_EQ(std::strtod(g.c_str(), nullptr), std::strtod(w.c_str(), nullptr)) << columns[c].name << ": " << g;
      }
    }
  }
}

}  // namespace
