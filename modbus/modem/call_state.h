// The progress text of the last call (`callStateText`): at most 49 characters, kept for the
// whole process and readable at any time through GetCallState.
#pragma once

#include <cstddef>
#include <string_view>

namespace brennix {

// Stores `text`, cut to 49 characters.
void setCallState(std::string_view text);

// Copies the text into `buffer`, cut to size - 1 characters and terminated (nothing when the
// buffer is null or size is not positive).
void copyCallState(char* buffer, int size);

}  // namespace brennix
