// How brennix-poll shows a transaction's conversation (debug ring entries: sent bytes as they
// are, received bytes + 256): one line per direction (--frames), or a dump of every frame in
// hexadecimal and text, sixteen bytes a line (--verbose).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace poller {

// "sent: 01 03 ..." and "received: ..."; in the ASCII framings the characters themselves.
std::vector<std::string> frameLines(const std::vector<uint16_t>& conversation, bool ascii);

// For each run of bytes in one direction: "> 8 bytes sent" or "< 25 bytes received", then lines
// of offset, hexadecimal bytes and their printable characters.
std::vector<std::string> frameDump(const std::vector<uint16_t>& conversation);

}  // namespace poller
