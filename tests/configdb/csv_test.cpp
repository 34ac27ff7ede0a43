// The CSV reader and writer of the configuration source.
#include <gtest/gtest.h>

#include "test_support.h"
#include "tool/config_builder/csv.h"

namespace {

using configdb::CsvRecord;

// A text and the records it must parse to. Each record is one row's fields in order.
struct ParseCase {
  const char* text;
  std::vector<CsvRecord> records;
};

// Shows the input in quotes in failure output, through configdb_test::Printable.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << configdb_test::Printable(c.text) << '"'; }

class CsvParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CsvParseTest, Records) {
  const auto parsed = configdb::ParseCsv(GetParam().text);
  // Prints the parser's error so a wrongly refused text shows why.
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.records, GetParam().records);
}

// Empty text gives no records. Trailing commas give empty fields, a doubled quote inside quotes is
// one quote, a quoted newline stays in the field, and a lone "" is one empty field. UTF-8 bytes
// pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, CsvParseTest,
    ::testing::Values(ParseCase{"", {}}, ParseCase{"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
                      ParseCase{"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},  // CR LF, no final break
                      ParseCase{"a,,\n", {{"a", "", ""}}},
                      ParseCase{"\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}},
                      ParseCase{"\"two\nlines\",z\n", {{"two\nlines", "z"}}}, ParseCase{"\"\"\n", {{""}}},
                      ParseCase{"\xC2\xB0" "C,-\n", {{"\xC2\xB0" "C", "-"}}}));

struct ErrorCase {
  const char* text;
  const char* error;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << '"' << configdb_test::Printable(c.text) << '"'; }

class CsvErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CsvErrorTest, Reported) {
  const auto parsed = configdb::ParseCsv(GetParam().text);
  EXPECT_FALSE(parsed.ok);
  EXPECT_EQ(parsed.error, GetParam().error);
}

// Blank lines and a carriage return not followed by a line feed are refused, not skipped.
INSTANTIATE_TEST_SUITE_P(Texts, CsvErrorTest,
                         ::testing::Values(ErrorCase{"a\n\"open,b\n", "line 2: a quoted field is not closed"},
                                           ErrorCase{"\"a\"b\n", "line 1: text after a closing quote"},
                                           ErrorCase{"a\"b\n", "line 1: a quote inside an unquoted field"},
                                           ErrorCase{"a\n\nb\n", "line 2: a blank line"},
                                           ErrorCase{"a\rb\n", "line 1: a lone carriage return"}));

// Fields are quoted for a comma, a quote, a newline or a leading space, but not for an inner space
// ("4 Gain") or when empty. The line ends in a newline, and it parses back to the same fields.
TEST(CsvWrite, QuotesOnlyWhereNeededAndReadsBack) {
  const CsvRecord fields{"plain", "", "a,b", "say \"x\"", "two\nlines", " padded", "4 Gain"};
  EXPECT_EQ(configdb::CsvLine(fields), "plain,,\"a,b\",\"say \"\"x\"\"\",\"two\nlines\",\" padded\",4 Gain\n");
  const auto parsed = configdb::ParseCsv(configdb::CsvLine(fields));
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.records.size(), 1u);
  EXPECT_EQ(parsed.records[0], fields);
}

}  // namespace
