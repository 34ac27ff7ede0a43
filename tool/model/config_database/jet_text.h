// Text as Jet 4 stores it: UCS-2 little-endian, or its compressed form (0xFF 0xFE, then one byte
// per character while every character is below 0x100).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jet {

// UTF-8 to UTF-16 code units; nullopt when the text is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(const std::string& text);

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& units);

// Stored bytes of a text value: compressed when that is shorter, else plain UCS-2.
std::vector<std::uint8_t> EncodeText(const std::u16string& units);

// Plain UCS-2 little-endian bytes (names and the password are stored this way).
std::vector<std::uint8_t> EncodeUcs2(const std::u16string& units);

// Reads either stored form back. A dangling odd byte is ignored.
std::u16string DecodeText(const std::uint8_t* data, std::size_t size);

}  // namespace jet
