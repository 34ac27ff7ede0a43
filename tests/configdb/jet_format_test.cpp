// Text encoding and the header password of our Jet 4 files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "test_support.h"
#include "tool/model/config_database/jet_header.h"
#include "tool/model/config_database/jet_text.h"

namespace {

// A text and whether its stored form must come out compressed.
struct TextCase {
  const char* utf8;
  bool compressed;  // stored as 0xFF 0xFE + one byte per character
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << configdb_test::Printable(c.utf8) << '"'; }

class JetTextTest : public ::testing::TestWithParam<TextCase> {};

// EncodeText chooses the form itself. The test spots the compressed one by its 0xFF 0xFE prefix
// and checks that DecodeText, back to UTF-8, returns the input either way.
TEST_P(JetTextTest, StoredFormRoundTrips) {
  const auto units = jet::Utf8ToUtf16(GetParam().utf8);
  ASSERT_TRUE(units);
  const auto stored = jet::EncodeText(*units);
  const bool compressed = stored.size() >= 2 && stored[0] == 0xFF && stored[1] == 0xFE;
  EXPECT_EQ(compressed, GetParam().compressed);
  EXPECT_EQ(jet::Utf16ToUtf8(jet::DecodeText(stored.data(), stored.size())), GetParam().utf8);
}

// "4 Gain" stores in 2+6 = 8 bytes compressed against 12 as UTF-16, and "ab" in 4 either way, so
// it stays plain. The degree sign fits one byte, while U+03A9 and the surrogate pair keep their
// texts uncompressed.
INSTANTIATE_TEST_SUITE_P(Texts, JetTextTest,
                         ::testing::Values(TextCase{"", false}, TextCase{"ab", false},  // too short to pay
                                           TextCase{"4 Gain", true}, TextCase{"\xC2\xB0" "C and more", true},
                                           TextCase{"\xCE\xA9 ohm", false},           // U+03A9 needs two bytes
                                           TextCase{"\xF0\x9F\x98\x80 x", false}));  // surrogate pair

// Overlong forms, an encoded surrogate, a code point above U+10FFFF, a cut sequence and a stray
// continuation byte must all be refused.
TEST(JetText, RejectsInvalidUtf8) {
  for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "a\x80"}) {
    EXPECT_FALSE(jet::Utf8ToUtf16(bad)) << bad;
  }
}

TEST(JetText, DecodesModeSwitchesInCompressedText) {
  // "a", switch to two-byte mode, U+03A9, switch back, "b"
  const std::uint8_t stored[] = {0xFF, 0xFE, 'a', 0x00, 0xA9, 0x03, 0x00, 'b'};
  // The zero bytes only switch modes and add no character, and in two-byte mode A9 03 is read low
  // byte first.
  EXPECT_EQ(jet::DecodeText(stored, sizeof stored), u"a\u03A9b");
}

// A header password and the creation day, kept as a fractional day count.
struct PasswordCase {
  const char* password;
  double creationDate;
};

void PrintTo(const PasswordCase& c, std::ostream* os) {
  *os << configdb_test::Printable(c.password) << " on day " << c.creationDate;
}

class HeaderPasswordTest : public ::testing::TestWithParam<PasswordCase> {};

// The page must be exactly kPageSize and read back as Jet 4. The password and date must return
// unchanged, with the date compared exactly as a double.
TEST_P(HeaderPasswordTest, ReaderRecoversPasswordAndDate) {
  const auto page = jet::BuildHeaderPage(GetParam().password, GetParam().creationDate);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->size(), jet::kPageSize);
  const auto info = jet::ReadHeader(page->data(), page->size());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->version, jet::JetVersion::Jet4);
  EXPECT_EQ(info->password, GetParam().password);
  EXPECT_EQ(info->creationDate, GetParam().creationDate);
}

// Covers an empty password, the 20-character limit, non-ASCII letters and day 0.
INSTANTIATE_TEST_SUITE_P(Passwords, HeaderPasswordTest,
                         ::testing::Values(PasswordCase{"", 46000.25}, PasswordCase{"sqw_ppfgqlfu", 46367.66},
                                           PasswordCase{"sqw_ppfgqlfu", 0.0},
                                           PasswordCase{"abcdefghijklmnopqrst", 36526.0},  // 20 characters
                                           PasswordCase{"p\xC3\xA4ssw\xC3\xB6rd", 1.0}));

// Neither the password's ASCII bytes nor the start of its UTF-16LE form may appear anywhere in the
// page.
TEST(HeaderPassword, IsNotStoredInTheClear) {
  const auto page = jet::BuildHeaderPage("sqw_ppfgqlfu", 46367.5);
  ASSERT_TRUE(page);
  const std::string bytes(page->begin(), page->end());
  EXPECT_EQ(bytes.find("sqw_ppfgqlfu"), std::string::npos);
  EXPECT_EQ(bytes.find(std::string("s\0q\0w\0_\0", 8)), std::string::npos);
}

TEST(HeaderPassword, DependsOnTheCreationDate) {
  // The same password under two creation days is stored differently.
  const auto a = jet::BuildHeaderPage("sqw_ppfgqlfu", 46000.0);
  const auto b = jet::BuildHeaderPage("sqw_ppfgqlfu", 46001.0);
  ASSERT_TRUE(a && b);
  // The password bytes between offsets 0x42 and 0x6A must differ when only the creation day
  // differs.
  EXPECT_FALSE(std::equal(a->begin() + 0x42, a->begin() + 0x6A, b->begin() + 0x42));
}

TEST(HeaderPassword, RefusesWhatDoesNotFit) {
  // One character over the 20 limit is refused, and so is "\xFF", which is not valid UTF-8.
  EXPECT_FALSE(jet::BuildHeaderPage("abcdefghijklmnopqrstu", 1.0));  // 21 characters
  EXPECT_FALSE(jet::BuildHeaderPage("\xFF", 1.0));
}

// Cuts the page to 100 bytes, changes byte 4, and sets byte 0x14 to 3. Each change alone must make
// ReadHeader refuse the page.
TEST(Header, RefusesForeignAndShortPages) {
  const auto page = jet::BuildHeaderPage("x", 1.0);
  ASSERT_TRUE(page);
  EXPECT_FALSE(jet::ReadHeader(page->data(), 100));  // too short
  auto foreign = *page;
  foreign[4] = 'X';  // engine name
  EXPECT_FALSE(jet::ReadHeader(foreign.data(), foreign.size()));
  auto newer = *page;
  newer[0x14] = 3;  // a later Access format
  EXPECT_FALSE(jet::ReadHeader(newer.data(), newer.size()));
}

TEST(Header, DateFromUnixTime) {
  EXPECT_DOUBLE_EQ(jet::DateFromUnixTime(0), 25569.0);
  EXPECT_DOUBLE_EQ(jet::DateFromUnixTime(86400 + 43200), 25570.5);
}

}  // namespace
