/*
 * Converts text between UTF-8 and UTF-16, and between UTF-16 and the two byte forms Jet 4 stores.
 * Utf8ToUtf16 validates strictly and rejects the whole string at the first bad sequence, while
 * Utf16ToUtf8 never fails. EncodeText picks the compressed form only when every unit fits one
 * byte, and DecodeText reads either form back. The functions share no state; each works on its
 * argument alone.
 */
#include "tool/model/config_database/jet_text.h"

#include <algorithm>

namespace jet {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Length of the UTF-8 sequence a lead byte opens; 0 for a byte that cannot lead.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only open overlong two-byte forms, so length-2
  // sequences need no overlong check below; continuation bytes and 0xF5 and above give 0.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = SequenceLength(lead);
    // The bounds test comes before any continuation byte is read, so a sequence cut off by the end
    // of the string fails instead of reading past it.
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For E2 82 AC: 0xE2 & 0x0F = 0x2, then 0x82, then 0x20AC.
    char32_t cp = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
    // Code points above U+FFFF become a surrogate pair, e.g. U+1F600 gives 0xF600, then 0xD83D and
    // 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                          (static_cast<char32_t>(units[i + 1]) - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::vector<std::uint8_t> EncodeUcs2(const std::u16string& units) {
  std::vector<std::uint8_t> out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

std::vector<std::uint8_t> EncodeText(const std::u16string& units) {
  // One byte per character plus the two marker bytes only pays from three characters on; a zero
  // character would switch modes, so it rules compression out.
  const bool compressible =
      units.size() > 2 && std::all_of(units.begin(), units.end(), [](char16_t u) { return u >= 1 && u <= 0xFF; });
  if (!compressible) return EncodeUcs2(units);
  std::vector<std::uint8_t> out{0xFF, 0xFE};
  for (char16_t u : units) out.push_back(static_cast<std::uint8_t>(u));
  return out;
}

std::u16string DecodeText(const std::uint8_t* data, std::size_t size) {
  std::u16string out;
  const bool compressed = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
  if (!compressed) {
    for (std::size_t i = 0; i + 1 < size; i += 2) out += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    return out;
  }
  bool oneByte = true;
  std::size_t i = 2;
  while (i < size) {
    // After the marker, decoding starts in one-byte mode, and each zero byte switches between
    // one-byte and two-byte characters without adding a character.
    if (data[i] == 0) {
      oneByte = !oneByte;
      ++i;
    } else if (oneByte) {
      out += static_cast<char16_t>(data[i]);
      ++i;
    } else if (i + 1 < size) {
      out += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
      i += 2;
    } else {
      // A single byte left over in two-byte mode cannot form a unit, so decoding stops there.
      break;
    }
  }
  return out;
}

}  // namespace jet
