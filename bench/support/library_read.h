// One read of holding registers through libbrennix as an application makes it: PollMODBUS, wait
// for the response message on the hooked window, then MODBUSResponse. Shared by the comparisons
// so that every brennix path is measured the same way.
#pragma once

#include <cstdint>

#include "platform/message_window.h"

namespace bench {

// Reads `count` registers from 40001 of slave 1 into `values`; false on any failure or when no
// response message came within `timeoutMs`.
bool readThroughLibrary(int32_t id, platform::MessageWindow& window, uint32_t responseMessage,
                        uint16_t count, uint16_t* values, int timeoutMs);

}  // namespace bench
