// The field rules of setup data files: line ends, commas, quotes, blanks, and what is not text.
#include <gtest/gtest.h>

#include <random>

#include "tool/files/setup_fields.h"

namespace {

// name becomes the gtest case name, bytes are the file content, and fields are the expected split.
struct FieldsCase {
  const char* name;
  QByteArray bytes;
  QStringList fields;
};

class SplitFields : public testing::TestWithParam<FieldsCase> {};

TEST_P(SplitFields, GivesTheFieldsInOrder) {
  EXPECT_EQ(SplitSetupFields(GetParam().bytes), GetParam().fields);
}

// CR, LF and CRLF each end one line. An empty line in the middle gives an empty field, but blank
// lines at the end give none. In "1,\r\n3", the comma ends "1" and the line end then ends an empty
// field, so the result is "1", "", "3".
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitFields,
    testing::Values(
        FieldsCase{"CrLf", "7630\r\n0\r\n-\r\n", {"7630", "0", "-"}},
        FieldsCase{"LfOnly", "1\n2\n", {"1", "2"}},
        FieldsCase{"CrOnly", "1\r2\r", {"1", "2"}},
        FieldsCase{"NoFinalLineEnd", "1\r\n2", {"1", "2"}},
        FieldsCase{"EmptyLineInTheMiddle", "1\r\n\r\n3\r\n", {"1", "", "3"}},
        FieldsCase{"BlankLinesAtTheEnd", "1\r\n\r\n  \r\n", {"1"}},
        FieldsCase{"CommaSplits", "1,2\r\n3\r\n", {"1", "2", "3"}},
        FieldsCase{"CommaBeforeLineEnd", "1,\r\n3\r\n", {"1", "", "3"}},
        FieldsCase{"LeadingAndTrailingBlanks", "  12 \r\n\t-5\r\n", {"12", "-5"}},
        FieldsCase{"QuotesTakenOff", "\"7630\"\r\n \"a,b\"\r\n", {"7630", "a,b"}},
        FieldsCase{"TextAfterClosingQuoteDropped", "\"1\"x,2\r\n", {"1", "2"}},
        FieldsCase{"UnclosedQuoteEndsAtLineEnd", "\"12\r\n3\r\n", {"12", "3"}},
        FieldsCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<FieldsCase>& test) { return std::string(test.param.name); });

// Any mix of quotes, commas, blanks and line ends splits without reading past the text.
TEST(FieldReader, OddMixturesStayWithinTheText) {
  // Every character that can split or quote a field, plus two that are plain text.
  const char alphabet[] = {'"', ',', '\r', '\n', ' ', '\t', '7', '-'};
  // A fixed seed makes a failing input come back the same on every run.
  std::mt19937 random(12345);
  for (int round = 0; round < 5000; ++round) {
    QByteArray bytes;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) bytes += alphabet[random() % sizeof alphabet];
    const QStringList fields = SplitSetupFields(bytes);
    // Each field ends at a delimiter or at the end of the text, so there can be at most one more
    // field than delimiters. A CRLF counts twice here, which only loosens the bound. A field
    // longer than the input would mean bytes were read from beyond it.
    const auto delimiters = bytes.count(',') + bytes.count('\r') + bytes.count('\n');
    EXPECT_LE(fields.size(), delimiters + 1) << bytes.toStdString();
    for (const QString& field : fields) EXPECT_LE(field.size(), length);
  }
}

TEST(LooksLikeSetupText, RefusesControlCharacters) {
  // Tab, CR and LF are the control characters allowed.
  EXPECT_TRUE(LooksLikeSetupText("7630\r\n\t0\r\n"));
  EXPECT_TRUE(LooksLikeSetupText("Z\xfc"));  // single-byte text of the code page
  // The explicit length 5 keeps the NUL byte; built from a char pointer alone, the array would
  // stop before it.
  EXPECT_FALSE(LooksLikeSetupText(QByteArray("1\r\n\0\r\n", 5)));
  // ESC (0x1b) and DEL (0x7f) are refused, while a byte above 0x7f, like the one above, is
  // accepted.
  EXPECT_FALSE(LooksLikeSetupText("1\x1b"));
  EXPECT_FALSE(LooksLikeSetupText("1\x7f"));
}

}  // namespace
