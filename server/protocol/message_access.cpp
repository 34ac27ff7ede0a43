/*
 * Reads and writes the variable-length parts of a 512-byte MessageRecord: the request and reply
 * text, the list of u16 values, and the open-failure reason. Every length is checked against its
 * fixed capacity before any copy. Readers return an empty optional when a stored length is too
 * large, and writers return false and leave the record untouched. The failure reason is cut to fit
 * and zero-padded, so openFailure can find its closing NUL.
 */
#include "server/protocol/message_access.h"

#include <algorithm>
#include <cstring>

namespace torvex::protocol {

namespace {

// Both text fields share the bytes at kTextOffset and differ only in the length field: a length of
// 482 gives a 482-byte span, and 483 gives nullopt.
std::optional<std::span<const uint8_t>> textOf(const MessageRecord& message, uint16_t length) {
  if (length > kMaxTextBytes) return std::nullopt;
  return std::span<const uint8_t>(message.bytes + kTextOffset, length);
}

}  // namespace

std::optional<std::span<const uint8_t>> requestText(const MessageRecord& message) {
  return textOf(message, message.text.textLength);
}

std::optional<std::span<const uint8_t>> replyText(const MessageRecord& message) {
  return textOf(message, message.text.replyLength);
}

std::optional<std::vector<uint16_t>> values(const MessageRecord& message) {
  const uint16_t count = message.data.count;
  if (count > kMaxValues) return std::nullopt;
  std::vector<uint16_t> out(count);
  // The values are copied out rather than read in place, so the vector does not depend on the
  // record; a count of 0 gives an empty vector.
  std::memcpy(out.data(), message.bytes + kValuesOffset, count * sizeof(uint16_t));
  return out;
}

bool setRequestText(MessageRecord& message, std::span<const uint8_t> text) {
  if (text.size() > kMaxTextBytes) return false;
  std::memcpy(message.bytes + kTextOffset, text.data(), text.size());
  // The cast cannot truncate, because the size was just limited to 482.
  message.text.textLength = static_cast<uint16_t>(text.size());
  return true;
}

bool setValues(MessageRecord& message, std::span<const uint16_t> values) {
  if (values.size() > kMaxValues) return false;
  std::memcpy(message.bytes + kValuesOffset, values.data(), values.size() * sizeof(uint16_t));
  message.data.count = static_cast<uint16_t>(values.size());
  return true;
}

void setOpenFailure(MessageRecord& message, std::string_view reason) {
  uint8_t* field = message.bytes + kOpenFailureOffset;
  // One byte is kept for the terminator: a 150-character reason keeps its first 99 characters, and
  // the last byte stays zero.
  const size_t length = std::min(reason.size(), kOpenFailureBytes - 1);
  std::memset(field, 0, kOpenFailureBytes);
  std::memcpy(field, reason.data(), length);
}

std::string openFailure(const MessageRecord& message) {
  const auto* field = reinterpret_cast<const char*>(message.bytes + kOpenFailureOffset);
  const void* end = std::memchr(field, '\0', kOpenFailureBytes);
  // A field with no zero byte reads as having no reason.
  if (end == nullptr) return {};
  return std::string(field, static_cast<const char*>(end));
}

}  // namespace torvex::protocol
