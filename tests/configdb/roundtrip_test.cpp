// The builder program and its CSV: the repository source, export and build round trips, the
// command line and the database shipped beside the programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "test_support.h"
#include "tool/config_builder/commands.h"
#include "tool/config_builder/parmnames_csv.h"
#include "tool/model/config_database/config_db.h"

namespace {

using configdb_test::ReadFile;
using configdb_test::RunProgram;
using configdb_test::TempDir;

constexpr const char* kPassword = configdb::kDatabasePassword;

TEST(RoundTrip, RepositorySourceIsExportedUnchanged) {
  TempDir dir;
  ASSERT_TRUE(configdb::BuildDatabase(REPO_CSV, dir.File("a.mdb"), kPassword).ok);
  const auto exported = configdb::ExportDatabase(dir.File("a.mdb"), dir.File("a.csv"), kPassword);
  ASSERT_TRUE(exported.ok) << exported.error;
  // The files must be equal byte for byte: the export has to reproduce the repository CSV's
  // formatting, not just its values.
  EXPECT_EQ(ReadFile(dir.File("a.csv")), ReadFile(REPO_CSV));
}

TEST(RoundTrip, ExportBuildExportIsIdentical) {
  // Starts from the shipped database, built by the build itself.
  TempDir dir;
  ASSERT_TRUE(configdb::ExportDatabase(SHIPPED_DB, dir.File("1.csv"), kPassword).ok);
  ASSERT_TRUE(configdb::BuildDatabase(dir.File("1.csv"), dir.File("2.mdb"), kPassword).ok);
  ASSERT_TRUE(configdb::ExportDatabase(dir.File("2.mdb"), dir.File("2.csv"), kPassword).ok);
  EXPECT_EQ(ReadFile(dir.File("1.csv")), ReadFile(dir.File("2.csv")));
  // Guards against both exports being empty, which would also compare equal.
  EXPECT_FALSE(ReadFile(dir.File("1.csv")).empty());
}

TEST(ShippedDatabase, HoldsEveryGovernorTheSimulatorServes) {
  struct Governor {
    const char* key;
    int namedParams;  // slots named without "-" among the first `count`
    int count;
    const char* firstStatus;
  };
  // For each key, gives how many of the first `count` parameter names contain no "-", that count,
  // and the expected first status name.
  for (const Governor& g : {Governor{"840001223", 38, 40, "Engine Speed"}, Governor{"520000012", 23, 24, "Engine Speed"},
                            Governor{"771000000", 21, 21, "Engine Speed"}, Governor{"763000000", 14, 21, "Engine Speed"}}) {
    const auto found = configdb::LookupGovernor(SHIPPED_DB, kPassword, g.key);
    ASSERT_EQ(found.error, configdb::ConfigDbError::None) << g.key << ": " << found.detail;
    int named = 0;
    for (int p = 0; p < g.count; ++p) {
      const std::string& name = found.record.paramNames[p];
      EXPECT_EQ(name.rfind(std::to_string(p + 1) + " ", 0), 0u) << name;  // begins with its number and a blank
      // A name containing "-" anywhere is not counted as named.
      if (name.find('-') == std::string::npos) ++named;
    }
    EXPECT_EQ(named, g.namedParams) << g.key;
    EXPECT_EQ(found.record.statusNames[0], g.firstStatus);
  }
}

TEST(ShippedDatabase, StatusFormatsCoverEveryCode) {
  std::set<int> codes;
  for (const char* key : {"840001223", "520000012", "771000000", "763000000"}) {
    const auto found = configdb::LookupGovernor(SHIPPED_DB, kPassword, key);
    ASSERT_EQ(found.error, configdb::ConfigDbError::None);
    for (auto code : found.record.statusFormat) codes.insert(code);
  }
  // Every listed format code must appear in at least one of the four records; codes may repeat.
  for (int code : {-1, 0, 1, 2, 3, 99, 100, 101, 102, 103}) EXPECT_TRUE(codes.count(code)) << code;
}

struct CsvErrorCase {
  const char* name;
  std::string csv;
  const char* error;  // start of the reported problem
};

void PrintTo(const CsvErrorCase& c, std::ostream* os) { *os << c.name; }

// Returns the repository CSV's first line with its newline, used as the prefix for records made by
// RecordWith.
std::string Header() { return ReadFile(REPO_CSV).substr(0, ReadFile(REPO_CSV).find('\n') + 1); }

std::string RecordWith(std::size_t field, const std::string& value) {
  // Makes a 167-field record of zeros with one field replaced. As the expected errors below show,
  // field 99 is StatusLow1 and field 133 is StatusFormat1.
  std::vector<std::string> fields(167, "0");
  fields[field] = value;
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
  return line + "\n";
}

class CsvSourceErrorTest : public ::testing::TestWithParam<CsvErrorCase> {};

TEST_P(CsvSourceErrorTest, NamesTheProblem) {
  const auto table = configdb::ParmNamesFromCsv(GetParam().csv);
  EXPECT_FALSE(table.ok);
  // rfind at position 0 is a prefix test: the error must begin with the expected text and may go
  // on after it.
  EXPECT_EQ(table.error.rfind(GetParam().error, 0), 0u) << table.error;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CsvSourceErrorTest,
    ::testing::Values(CsvErrorCase{"Empty", "", "line 1: the header line is missing"},
                      CsvErrorCase{"WrongHeader", "ID,key\n", "header, field 2: \"tlvid\" expected, \"key\" found"},
                      CsvErrorCase{"ShortRecord", Header() + "1,2,3\n", "record 1: 3 fields, 167 expected"},
                      CsvErrorCase{"TextInDouble", Header() + RecordWith(99, "abc"),
                                   "record 1, column \"StatusLow1\": \"abc\" is no number"},
                      CsvErrorCase{"RealInInteger", Header() + RecordWith(133, "1.5"),
                                   "record 1, column \"StatusFormat1\": \"1.5\" is no whole number"},
                      CsvErrorCase{"BrokenQuote", Header() + "\"1", "line 2: a quoted field is not closed"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Program, CommandLine) {
  TempDir dir;
  // A wrong command line exits with 2: no command, an unknown command, or an unknown option.
  EXPECT_EQ(RunProgram({CONFIGDB_EXE}).exitCode, 2);
  EXPECT_EQ(RunProgram({CONFIGDB_EXE, "copy", "a", "b"}).exitCode, 2);
  EXPECT_EQ(RunProgram({CONFIGDB_EXE, "build", "a", "b", "--pass", "x"}).exitCode, 2);

  // Default password: the configuration database's own.
  ASSERT_EQ(RunProgram({CONFIGDB_EXE, "build", REPO_CSV, dir.File("d.mdb")}).exitCode, 0);
  EXPECT_EQ(configdb::LookupGovernor(dir.File("d.mdb"), kPassword, "840001223").error, configdb::ConfigDbError::None);
  // An export with a wrong password exits with 1 and must not create the output file.
  EXPECT_EQ(RunProgram({CONFIGDB_EXE, "export", dir.File("d.mdb"), dir.File("d.csv"), "--password", "other"}).exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("d.csv")));

  // No password at all.
  ASSERT_EQ(RunProgram({CONFIGDB_EXE, "build", REPO_CSV, dir.File("n.mdb"), "--password", ""}).exitCode, 0);
  ASSERT_EQ(RunProgram({CONFIGDB_EXE, "export", dir.File("n.mdb"), dir.File("n.csv"), "--password", ""}).exitCode, 0);
  EXPECT_EQ(ReadFile(dir.File("n.csv")), ReadFile(REPO_CSV));

  // A failed build leaves the previous database alone and no temporary file behind.
  configdb_test::WriteFile(dir.File("bad.csv"), "ID\n");
  EXPECT_EQ(RunProgram({CONFIGDB_EXE, "build", dir.File("bad.csv"), dir.File("d.mdb")}).exitCode, 1);
  // The failed build aimed at d.mdb must leave the earlier database readable.
  EXPECT_EQ(configdb::LookupGovernor(dir.File("d.mdb"), kPassword, "840001223").error, configdb::ConfigDbError::None);
  EXPECT_EQ(RunProgram({CONFIGDB_EXE, "build", dir.File("missing.csv"), dir.File("m.mdb")}).exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("m.mdb")));
  // The failed d.mdb build must not leave its temporary file behind either.
  EXPECT_FALSE(std::filesystem::exists(dir.File("d.mdb.tmp")));
}

}  // namespace
