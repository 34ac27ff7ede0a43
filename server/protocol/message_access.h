// Bounded access to the variable parts of a message: a length field that does not fit the
// 512-byte record is refused instead of being followed past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/protocol/message_record.h"

namespace torvex::protocol {

// The Text of a code 10 or 16 request; empty when TextLength does not fit the record.
std::optional<std::span<const uint8_t>> requestText(const MessageRecord& message);

// The ReplyText of a code 11 or 17 reply; empty when ReplyLength does not fit the record.
std::optional<std::span<const uint8_t>> replyText(const MessageRecord& message);

// The Count values of a code 4/5 or 7 record; empty when Count does not fit the record.
std::optional<std::vector<uint16_t>> values(const MessageRecord& message);

// Copies `text` into Text and sets TextLength. False (nothing written) when it does not fit.
bool setRequestText(MessageRecord& message, std::span<const uint8_t> text);

// Copies `values` into Values and sets Count. False (nothing written) when they do not fit.
bool setValues(MessageRecord& message, std::span<const uint16_t> values);

// Writes why a port did not open into a failure reply (cut to fit, always NUL-terminated).
void setOpenFailure(MessageRecord& message, std::string_view reason);
// The reason written by setOpenFailure; "" when there is none (or no NUL ends it).
std::string openFailure(const MessageRecord& message);

}  // namespace torvex::protocol
