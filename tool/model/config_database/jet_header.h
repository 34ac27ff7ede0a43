// The database definition page (page 0) of a Jet database: format version, creation date and the
// database password, which Jet keeps obfuscated there (RC4 over the header with a fixed key; in
// Jet 4 also XOR with the whole-day part of the creation date).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jet {

inline constexpr std::size_t kPageSize = 4096;        // Jet 4
inline constexpr std::size_t kJet3PageSize = 2048;
inline constexpr std::size_t kMaxPasswordChars = 20;  // Jet 4 keeps 20 UCS-2 characters

// Days since 30 December 1899 with the time of day as fraction (the Access date/time value).
double DateFromUnixTime(std::int64_t secondsSinceEpoch);

// Builds page 0 of a Jet 4 database with the given password (UTF-8, at most 20 UTF-16 units) and
// creation date. Nullopt when the password does not fit or is not valid UTF-8.
std::optional<std::vector<std::uint8_t>> BuildHeaderPage(const std::string& password, double creationDate);

enum class JetVersion { Jet3, Jet4 };

struct HeaderInfo {
  JetVersion version = JetVersion::Jet4;
  std::string password;  // UTF-8; empty when the database has none
  double creationDate = 0.0;  // Jet 4 only
};

// Reads page 0 (at least the first 0x98 bytes). Nullopt when it is no Jet 3 / Jet 4 header.
std::optional<HeaderInfo> ReadHeader(const std::uint8_t* data, std::size_t size);

}  // namespace jet
