/*
 * Writes and reads page 0 of a Jet database. BuildHeaderPage fills a zeroed page with the magic,
 * engine name, version, code page, masked password, sort order and creation date, then
 * RC4-scrambles the region that starts at 0x18. ReadHeader copies the first 0x98 bytes, runs the
 * same scramble to undo it, and recovers the password. In Jet 4 the password mask is derived from
 * the creation date, which lies inside the scrambled region, so the date must be read after
 * descrambling and before unmasking.
 */
#include "tool/model/config_database/jet_header.h"

#include <array>
#include <cmath>
#include <cstring>

#include "tool/model/config_database/jet_text.h"
#include "tool/model/config_database/rc4.h"

namespace jet {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic{0x00, 0x01, 0x00, 0x00};
constexpr char kEngineName[] = "Standard Jet DB";  // stored with its terminating zero
constexpr std::size_t kEngineNameOffset = 0x04;
constexpr std::size_t kVersionOffset = 0x14;
constexpr std::size_t kScrambledOffset = 0x18;
// Jet 4 scrambles 128 bytes from 0x18, and Jet 3 scrambles 126.
constexpr std::size_t kJet4ScrambledSize = 128;
constexpr std::size_t kJet3ScrambledSize = 126;
constexpr std::size_t kCodePageOffset = 0x3C;
constexpr std::size_t kPasswordOffset = 0x42;
constexpr std::size_t kJet4PasswordSize = 40;
constexpr std::size_t kJet3PasswordSize = 20;
constexpr std::size_t kSortOrderOffset = 0x6E;
constexpr std::size_t kCreationDateOffset = 0x72;
constexpr std::uint16_t kCodePage1252 = 1252;
constexpr std::uint16_t kGeneralSortOrder = 0x0409;
constexpr std::array<std::uint8_t, 4> kHeaderKey{0xC7, 0xDA, 0x39, 0x6B};  // 0x6B39DAC7 little-endian
constexpr double kUnixEpochAsDate = 25569.0;  // 1 January 1970 in Access days

// RC4 XORs a keystream over the bytes, so the same call both scrambles and unscrambles.
void Scramble(std::uint8_t* page, std::size_t size) {
  Rc4Apply(kHeaderKey.data(), kHeaderKey.size(), page + kScrambledOffset, size);
}

// Jet 4 XORs the password with the whole days of the creation date, four bytes repeated.
std::array<std::uint8_t, 4> PasswordMask(double creationDate) {
  std::uint32_t days = 0;
  // The range check keeps floor() within int64; NaN, infinities and huge dates give a zero mask.
  // The value is then cut to its low 32 bits, so 45000.75 gives 45000 and mask bytes C8 AF 00 00.
  if (std::isfinite(creationDate) && std::fabs(creationDate) < 9.0e15) {
    days = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(creationDate)));
  }
  return {static_cast<std::uint8_t>(days), static_cast<std::uint8_t>(days >> 8), static_cast<std::uint8_t>(days >> 16),
          static_cast<std::uint8_t>(days >> 24)};
}

void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

double DateFromUnixTime(std::int64_t secondsSinceEpoch) {
  // Divides the seconds by 86400 per day, so 43200 seconds gives 25569.5, half a day past the
  // epoch value.
  return kUnixEpochAsDate + static_cast<double>(secondsSinceEpoch) / 86400.0;
}

std::optional<std::vector<std::uint8_t>> BuildHeaderPage(const std::string& password, double creationDate) {
  const auto units = Utf8ToUtf16(password);
  // Refuses invalid UTF-8 and passwords over 20 UTF-16 units, because the 40-byte field holds 20
  // two-byte units.
  if (!units || units->size() > kMaxPasswordChars) return std::nullopt;

  std::vector<std::uint8_t> page(kPageSize, 0);
  std::memcpy(page.data(), kMagic.data(), kMagic.size());
  std::memcpy(page.data() + kEngineNameOffset, kEngineName, sizeof kEngineName);
  PutU32(page.data() + kVersionOffset, 1);
  PutU16(page.data() + kCodePageOffset, kCodePage1252);
  // The database key at 0x3E stays zero: the pages themselves are not encrypted.
  const auto stored = EncodeUcs2(*units);
  const auto mask = PasswordMask(creationDate);
  // Bytes past the password are zero before masking, so they end up holding the mask itself; the
  // four mask bytes repeat over all 40.
  for (std::size_t i = 0; i < kJet4PasswordSize; ++i) {
    const std::uint8_t plain = i < stored.size() ? stored[i] : 0;
    page[kPasswordOffset + i] = static_cast<std::uint8_t>(plain ^ mask[i % mask.size()]);
  }
  PutU16(page.data() + kSortOrderOffset, kGeneralSortOrder);
  std::memcpy(page.data() + kCreationDateOffset, &creationDate, sizeof creationDate);
  // Scrambling comes last so it covers the masked password and the creation date already written.
  Scramble(page.data(), kJet4ScrambledSize);
  return page;
}

std::optional<HeaderInfo> ReadHeader(const std::uint8_t* data, std::size_t size) {
  // Requires the whole 0x98-byte region that Jet 4 scrambles, even when the file turns out to be
  // Jet 3.
  if (size < kScrambledOffset + kJet4ScrambledSize) return std::nullopt;
  if (std::memcmp(data, kMagic.data(), kMagic.size()) != 0 ||
      std::memcmp(data + kEngineNameOffset, kEngineName, sizeof kEngineName) != 0) {
    return std::nullopt;
  }
  const std::uint8_t versionByte = data[kVersionOffset];
  // Version byte 0 means Jet 3 and 1 means Jet 4; any other value is refused.
  if (versionByte > 1) return std::nullopt;

  std::array<std::uint8_t, kScrambledOffset + kJet4ScrambledSize> header{};
  // Descrambles a local copy and leaves the caller's bytes unchanged.
  std::memcpy(header.data(), data, header.size());
  HeaderInfo info;
  if (versionByte == 0) {
    info.version = JetVersion::Jet3;
    Scramble(header.data(), kJet3ScrambledSize);
    // Jet 3 stores one unmasked byte per character, ending at the first zero or after 20 bytes;
    // each byte is taken as a UTF-16 unit and converted to UTF-8.
    for (std::size_t i = 0; i < kJet3PasswordSize && header[kPasswordOffset + i] != 0; ++i) {
      info.password += Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(header[kPasswordOffset + i])));
    }
    return info;
  }

  info.version = JetVersion::Jet4;
  Scramble(header.data(), kJet4ScrambledSize);
  // The date must come from the descrambled copy, because the mask below is derived from it.
  std::memcpy(&info.creationDate, header.data() + kCreationDateOffset, sizeof info.creationDate);
  const auto mask = PasswordMask(info.creationDate);
  std::array<std::uint8_t, kJet4PasswordSize> stored{};
  for (std::size_t i = 0; i < stored.size(); ++i) {
    stored[i] = static_cast<std::uint8_t>(header[kPasswordOffset + i] ^ mask[i % mask.size()]);
  }
  std::u16string units = DecodeText(stored.data(), stored.size());
  // The password ends at the first NUL unit; if there is none, all 20 units are kept.
  if (const auto end = units.find(u'\0'); end != std::u16string::npos) units.resize(end);
  info.password = Utf16ToUtf8(units);
  return info;
}

}  // namespace jet
