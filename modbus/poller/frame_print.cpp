/*
 * Turns a transaction's conversation into printable lines; each entry holds one byte in its low 8
 * bits, and a value of 256 or more marks a byte that was received. frameLines makes two passes
 * over the whole conversation, sent bytes first and then received ones, so the two directions are
 * no longer interleaved. frameDump keeps the order instead: it cuts the sequence into runs of one
 * direction and passes each run to dumpRun, which writes a header line and then rows of hex and
 * text.
 */
#include "frame_print.h"

#include <cstdio>

namespace poller {
namespace {

constexpr uint16_t kReceivedMark = 256;
constexpr size_t kDumpWidth = 16;

bool isReceived(uint16_t entry) { return entry >= kReceivedMark; }

std::string byteText(unsigned byte, bool ascii) {
  char piece[8];
  // Hex pieces start with a space, so the output reads "sent: 01 03". ASCII pieces have no
  // separator: CR and LF become \r and \n, and other unprintable bytes become \xNN, which at four
  // characters plus the terminator fits the 8-byte buffer.
  if (!ascii) {
    std::snprintf(piece, sizeof piece, " %02X", byte);
  } else if (byte == '\r' || byte == '\n') {
    std::snprintf(piece, sizeof piece, "%s", byte == '\r' ? "\\r" : "\\n");
  } else if (byte >= 0x20 && byte < 0x7F) {
    std::snprintf(piece, sizeof piece, "%c", static_cast<char>(byte));
  } else {
    std::snprintf(piece, sizeof piece, "\\x%02X", byte);
  }
  return piece;
}

void dumpRun(const std::vector<uint8_t>& bytes, bool received, std::vector<std::string>& lines) {
  lines.push_back(std::string(received ? "< " : "> ") + std::to_string(bytes.size()) +
                  (bytes.size() == 1 ? " byte " : " bytes ") + (received ? "received" : "sent"));
  for (size_t offset = 0; offset < bytes.size(); offset += kDumpWidth) {
    char piece[24];
    // The offset is printed as four hex digits, so the second row of a run starts with "0010".
    std::snprintf(piece, sizeof piece, "  %04zX ", offset);
    std::string hex = piece;
    std::string text;
    for (size_t i = offset; i < offset + kDumpWidth; ++i) {
      if (i < bytes.size()) {
        std::snprintf(piece, sizeof piece, " %02X", bytes[i]);
        hex += piece;
        text += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? static_cast<char>(bytes[i]) : '.';
      } else {
        // Each missing byte in the last row takes three spaces, which keeps the |text| column
        // aligned; a 20-byte run gives one full row and then a row of 4 bytes and 12 blanks.
        hex += "   ";
      }
    }
    lines.push_back(hex + "  |" + text + "|");
  }
}

}  // namespace

std::vector<std::string> frameLines(const std::vector<uint16_t>& conversation, bool ascii) {
  std::vector<std::string> lines;
  for (bool received : {false, true}) {
    std::string text = received ? "received:" : "sent:";
    // Only ASCII mode needs this space, because hex pieces already begin with one.
    if (ascii) text += ' ';
    for (uint16_t entry : conversation) {
      if (isReceived(entry) == received) text += byteText(entry & 0xFFu, ascii);
    }
    lines.push_back(text);
  }
  return lines;
}

std::vector<std::string> frameDump(const std::vector<uint16_t>& conversation) {
  std::vector<std::string> lines;
  std::vector<uint8_t> run;
  bool runReceived = false;
  for (uint16_t entry : conversation) {
    // A change of direction closes the current run; the empty check keeps the first entry from
    // flushing a run that has no bytes.
    if (!run.empty() && isReceived(entry) != runReceived) {
      dumpRun(run, runReceived, lines);
      run.clear();
    }
    runReceived = isReceived(entry);
    run.push_back(static_cast<uint8_t>(entry & 0xFFu));
  }
  if (!run.empty()) dumpRun(run, runReceived, lines);
  return lines;
}

}  // namespace poller
