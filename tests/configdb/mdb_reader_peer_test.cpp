// Our writer's output read by an independent implementation: npm's mdb-reader, run by node.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "test_support.h"
#include "tool/config_builder/commands.h"
#include "tool/config_builder/csv.h"
#include "tool/model/config_database/config_db.h"
#include "tool/model/config_database/parmnames_layout.h"

namespace {

// mdb-reader's names of the column types the configuration table uses.
std::string ReaderTypeName(jet::ColumnType type) {
  // Any type other than the three numeric ones maps to "text", which covers the table's text
  // columns.
  switch (type) {
    case jet::ColumnType::LongInteger: return "long";
    case jet::ColumnType::Integer: return "integer";
    case jet::ColumnType::Double: return "double";
    default: return "text";
  }
}

class MdbReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The check needs the mdb-reader package installed under NODE_WORK_DIR. Without it, every test
    // in the fixture is skipped rather than failed.
    if (!std::filesystem::exists(std::string(NODE_WORK_DIR) + "/node_modules/mdb-reader")) {
      GTEST_SKIP() << "npm is not installed: the check with the independent reader mdb-reader is skipped";
    }
  }

  // Runs the reader script; returns its lines.
  std::vector<std::string> Read(const std::string& database) {
    const auto result = configdb_test::RunProgram({NODE_EXE, std::string(NODE_WORK_DIR) + "/read_mdb.mjs", database, "ParmNames"});
    EXPECT_EQ(result.exitCode, 0);
    std::vector<std::string> lines;
    std::size_t at = 0;
    // The script prints three lines (password, table names, column types) and then the records as
    // CSV. The first three lines are split off, and everything after them is kept as one string.
    while (at < result.out.size() && lines.size() < 3) {
      const std::size_t end = result.out.find('\n', at);
      lines.push_back(result.out.substr(at, end - at));
      at = end + 1;
    }
    lines.push_back(at < result.out.size() ? result.out.substr(at) : std::string());  // the CSV
    return lines;
  }

  configdb_test::TempDir dir_;
};

TEST_F(MdbReaderTest, SeesPasswordTablesTypesAndRecords) {
  const std::string path = dir_.File("KELMORA_CONFIG_ver2.mdb");
  ASSERT_TRUE(configdb::BuildDatabase(REPO_CSV, path, configdb::kDatabasePassword).ok);
  const auto lines = Read(path);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string("password=") + configdb::kDatabasePassword);
  EXPECT_EQ(lines[1], "tables=ParmNames");

  const auto columns = configdb::ParmNamesColumns();
  std::string types = "types=";
  // Builds "types=" followed by the reader's type names, joined by commas in the table's column
  // order.
  for (std::size_t c = 0; c < columns.size(); ++c) types += (c ? "," : "") + ReaderTypeName(columns[c].type);
  EXPECT_EQ(lines[2], types);

  const auto got = configdb::ParseCsv(lines[3]);
  const auto want = configdb::ParseCsv(configdb_test::ReadFile(REPO_CSV));
  ASSERT_TRUE(got.ok) << got.error;
  ASSERT_TRUE(want.ok);
  ASSERT_EQ(got.records.size(), want.records.size());
  for (std::size_t r = 0; r < want.records.size(); ++r) {
    ASSERT_EQ(got.records[r].size(), columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string& g = got.records[r][c];
      const std::string& w = want.records[r][c];
      // The header row and text columns must match exactly. Numbers are compared by value because
      // the reader may write them differently.
      if (r == 0 || columns[c].type == jet::ColumnType::Text) {
        EXPECT_EQ(g, w) << "record " << r << ", " << columns[c].name;
      } else {
        EXPECT_EQ(std::strtod(g.c_str(), nullptr), std::strtod(w.c_str(), nullptr)) << columns[c].name << ": " << g;
      }
    }
  }
}

TEST_F(MdbReaderTest, RecoversOtherPasswords) {
  // Covers an empty password, a single character, twenty characters, and one with bytes above
  // ASCII. The reader must recover each one from the file.
  for (const std::string password : {"", "x", "abcdefghijklmnopqrst", "p\xC3\xA4ss"}) {
    const std::string path = dir_.File("p.mdb");
    ASSERT_TRUE(configdb::BuildDatabase(REPO_CSV, path, password).ok);
    EXPECT_EQ(Read(path)[0], "password=" + password);
  }
}

}  // namespace
