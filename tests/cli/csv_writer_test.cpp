// CSV rows as a spreadsheet or a script reads them back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tool/cli/csv_writer.h"
#include "tool/config_builder/csv.h"

namespace {

// One input field and the exact text the writer must produce for it.
struct FieldCase {
  const char* text;
  const char* written;
};

// The cases show that quoting is triggered only by a comma, a double quote, LF or CR. A quote
// inside is doubled, so say "hi" becomes "say ""hi""". An empty field and non-ASCII bytes are
// passed through unquoted.
TEST(CsvField, QuotesOnlyWhatWouldSplitOrEndTheField) {
  const FieldCase cases[] = {
      {"1800", "1800"},
      {"", ""},
      {"Engine Speed (rpm)", "Engine Speed (rpm)"},
      {"Temp (\xC2\xB0" "C)", "Temp (\xC2\xB0" "C)"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(configdb::CsvField(c.text), c.written) << c.text;
  }
}

TEST(CsvRow, JoinsFieldsAndEndsTheLine) {
  // An empty row still yields a newline, so a blank line is written rather than nothing.
  EXPECT_EQ(configdb::CsvLine({"Time", "a,b", "3"}), "Time,\"a,b\",3\n");
  EXPECT_EQ(configdb::CsvLine({}), "\n");
}

// tmpfile gives a real stream that can be read back. /dev/full, where it exists, fails every write
// with no space, and writeRow must return false.
TEST(CsvWriter, WritesEachRowWholeAndReportsAFullDevice) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  CsvWriter csv(file);
  EXPECT_TRUE(csv.writeRow({"Time", "Speed (rpm)"}));
  EXPECT_TRUE(csv.writeRow({"t1", "1800"}));
  std::rewind(file);
  // One byte is left spare and the length comes from n, so the comparison does not depend on a
  // terminator.
  char buffer[64] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  EXPECT_EQ(std::string(buffer, n), "Time,Speed (rpm)\nt1,1800\n");

  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  CsvWriter refused(full);
  EXPECT_FALSE(refused.writeRow({"Time"}));
  std::fclose(full);
}

}  // namespace
