// Our Jet 4 writer: what it refuses, and tables read back through libmdb exactly as written.
#include <gtest/gtest.h>

#include <limits>

#include "test_support.h"
#include "tool/model/config_database/jet_writer.h"
#include "tool/model/config_database/mdb_table_reader.h"

namespace {

using jet::ColumnType;
using jet::Value;
using jet::WriteError;

// Builds a database holding one table named "T" with the given columns and rows, under password
// "pw", so each case below varies only what it is about.
jet::DatabaseContents OneTable(std::vector<jet::Column> columns, std::vector<std::vector<Value>> rows) {
  jet::DatabaseContents contents;
  contents.password = "pw";
  contents.creationDate = 45000.0;
  contents.tables.push_back({"T", std::move(columns), std::move(rows)});
  return contents;
}

// One refused input: the case name, the contents given to the writer, and the error the writer
// must report for them.
struct RefusedCase {
  const char* name;
  jet::DatabaseContents contents;
  WriteError error;
};

// Lets gtest print a failing parameter by its case name instead of dumping the whole contents.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class WriterRefusesTest : public ::testing::TestWithParam<RefusedCase> {};

// A refusal must carry a reason and a non-empty detail, and must produce no bytes at all.
TEST_P(WriterRefusesTest, WithItsReason) {
  const auto result = jet::WriteDatabase(GetParam().contents);
  EXPECT_EQ(result.error, GetParam().error) << result.detail;
  EXPECT_FALSE(result.detail.empty());
  EXPECT_TRUE(result.bytes.empty());
}

std::vector<RefusedCase> RefusedCases() {
  // One column "A" of type Integer, and one column "S" of type Text, reused by most cases.
  const std::vector<jet::Column> one{{"A", ColumnType::Integer, false}};
  const std::vector<jet::Column> text{{"S", ColumnType::Text, false}};
  auto longPassword = OneTable(one, {});
  // 21 characters: one more than the writer accepts for a password.
  longPassword.password = std::string(21, 'x');
  auto twice = OneTable(one, {});
  // The same table appended a second time, so two tables share the name "T".
  twice.tables.push_back(twice.tables[0]);
  auto catalogName = OneTable(one, {});
  catalogName.tables[0].name = "msysobjects";
  std::vector<jet::Column> wide;
  // 16 Text columns; the last case fills each with 255 characters, 16 * 255 = 4080 characters in
  // one record, which fails as RecordTooLarge while any single text of that length is accepted.
  for (int i = 0; i < 16; ++i) wide.push_back({"S" + std::to_string(i), ColumnType::Text, false});
  return {
      {"PasswordTooLong", longPassword, WriteError::BadPassword},
      {"TableTwice", twice, WriteError::BadTableName},
      {"CatalogName", catalogName, WriteError::BadTableName},
      {"NoColumns", OneTable({}, {}), WriteError::BadColumns},
      {"BadColumnName", OneTable({{"a.b", ColumnType::Integer, false}}, {}), WriteError::BadColumns},
      {"ColumnTwice", OneTable({{"A", ColumnType::Text, false}, {"a", ColumnType::Text, false}}, {}), WriteError::BadColumns},
      {"UnstoredType", OneTable({{"D", ColumnType::DateTime, false}}, {}), WriteError::BadColumns},
      {"ShortRow", OneTable(one, {{}}), WriteError::WrongRowLength},
      {"TextInNumber", OneTable(one, {{std::string("7")}}), WriteError::WrongValueType},
      {"RealInInteger", OneTable(one, {{1.5}}), WriteError::WrongValueType},
      {"NumberInText", OneTable(text, {{std::int64_t{7}}}), WriteError::WrongValueType},
      {"IntegerOverflow", OneTable(one, {{std::int64_t{32768}}}), WriteError::ValueOutOfRange},
      {"LongOverflow", OneTable({{"L", ColumnType::LongInteger, false}}, {{std::int64_t{1} << 31}}), WriteError::ValueOutOfRange},
      {"InfiniteDouble", OneTable({{"D", ColumnType::Double, false}}, {{std::numeric_limits<double>::infinity()}}),
       WriteError::ValueOutOfRange},
      {"TextTooLong", OneTable(text, {{std::string(256, 'x')}}), WriteError::BadText},
      {"TextNotUtf8", OneTable(text, {{std::string("\xFF\xFE")}}), WriteError::BadText},
      {"TextBeyondUcs2", OneTable(text, {{std::string("\xF0\x9F\x98\x80")}}), WriteError::BadText},
      {"OleWithData", OneTable({{"O", ColumnType::Ole, false}}, {{std::string("x")}}), WriteError::WrongValueType},
      {"RecordTooLarge", OneTable(wide, {std::vector<Value>(16, Value{std::string(255, 'x')})}), WriteError::RecordTooLarge},
  };
}

// The case name becomes the test's suffix, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Specs, WriterRefusesTest, ::testing::ValuesIn(RefusedCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// Writes the contents, reads table "T" back through libmdb and compares every value.
void ExpectReadBack(const jet::DatabaseContents& contents, const std::vector<std::vector<Value>>& expected) {
  configdb_test::TempDir dir;
  const std::string path = dir.File("t.mdb");
  configdb_test::WriteDatabaseFile(path, contents);
  // Reads back with the same password the contents were written with.
  const auto read = configdb::ReadTable(path, contents.password, "T");
  ASSERT_EQ(read.error, configdb::ConfigDbError::None) << read.detail;
  // Column count, then each column's name and type in written order, must survive the round trip.
  ASSERT_EQ(read.table.columns.size(), contents.tables[0].columns.size());
  for (std::size_t c = 0; c < read.table.columns.size(); ++c) {
    EXPECT_EQ(read.table.columns[c].name, contents.tables[0].columns[c].name);
    EXPECT_EQ(read.table.columns[c].type, contents.tables[0].columns[c].type);
  }
  ASSERT_EQ(read.table.rows.size(), expected.size());
  // Rows must come back in written order, each value equal to its written value; ASSERT stops at
  // the first differing record.
  for (std::size_t r = 0; r < expected.size(); ++r) ASSERT_EQ(read.table.rows[r], expected[r]) << "record " << r;
}

// Each column gets its extremes: row 0 the smallest Integer and LongInteger values, row 1 the
// largest ones and a 255-character text (one short of the TextTooLong case), row 2 numeric nulls
// and the smallest positive double, row 3 a null double and a null text.
TEST(WriterReadBack, ExtremeNumbersNullsAndTexts) {
  const std::vector<jet::Column> columns{{"I", ColumnType::Integer, false},
                                         {"L", ColumnType::LongInteger, false},
                                         {"D", ColumnType::Double, false},
                                         {"S", ColumnType::Text, false}};
  const std::vector<std::vector<Value>> rows{
      {std::int64_t{-32768}, std::int64_t{-2147483648LL}, 0.1, std::string("\xC2\xB0" "C")},
      {std::int64_t{32767}, std::int64_t{2147483647}, -1e300, std::string(255, 'w')},
      {Value{}, Value{}, 5e-324, std::string("\xCE\xA9 and \xE2\x82\xAC")},
      {std::int64_t{0}, std::int64_t{0}, Value{}, Value{}},
  };
  auto expected = rows;
  // Only the text null changes; the null numbers in rows 2 and 3 are expected to read back as
  // nulls.
  expected[3][3] = std::string();  // a null text reads as an empty one
  ExpectReadBack(OneTable(columns, rows), expected);
}

TEST(WriterReadBack, ManyRecordsOverManyDataPages) {
  const std::vector<jet::Column> columns{{"ID", ColumnType::LongInteger, true},
                                         {"Name", ColumnType::Text, false},
                                         {"Value", ColumnType::Double, false}};
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 700; ++i) {
    // Record i holds id i, a name of 20 + i % 200 copies of one letter, and i * 0.25; for example,
    // i = 3 gives 23 'd's and 0.75, so names range from 20 to 219 characters.
    rows.push_back({std::int64_t{i}, std::string(static_cast<std::size_t>(20 + i % 200), 'a' + static_cast<char>(i % 26)),
                    i * 0.25});
  }
  ExpectReadBack(OneTable(columns, rows), rows);
}

TEST(WriterReadBack, WideDefinitionOverSeveralPages) {
  // 255 columns need more than two definition pages (25 bytes each plus the names).
  std::vector<jet::Column> columns;
  std::vector<Value> row;
  for (int i = 0; i < 255; ++i) {
    // Every third column (0, 3, 6, ...) is Integer and the others Text: 85 Integer and 170 Text
    // columns, each row holding its column's index.
    const bool text = i % 3 != 0;
    columns.push_back({"Column number " + std::to_string(i), text ? ColumnType::Text : ColumnType::Integer, false});
    row.push_back(text ? Value{std::to_string(i)} : Value{std::int64_t{i}});
  }
  // Two identical rows, so a record written after the first is read back as well.
  ExpectReadBack(OneTable(columns, {row, row}), {row, row});
}

// A table with a column and no rows must read back its column definition and zero rows.
TEST(WriterReadBack, EmptyTable) { ExpectReadBack(OneTable({{"A", ColumnType::Text, false}}, {}), {}); }

}  // namespace
