/*
 * Sends one read request, then takes messages off the window, passing over any other than the
 * response message, until it comes or a wait times out.
 */
#include "bench/support/library_read.h"

#include "brennix/brennix.h"

namespace bench {

bool readThroughLibrary(int32_t id, platform::MessageWindow& window, uint32_t responseMessage,
                        uint16_t count, uint16_t* values, int timeoutMs) {
  const ModbusRequest request{1, 3, 1, count};
  if (PollMODBUS(id, &request) != MB_OK) return false;
  for (;;) {
    const auto message = window.get(timeoutMs);
    if (!message) return false;
    if (message->message == responseMessage) {
      return MODBUSResponse(id, nullptr, values, count) == MB_OK;
    }
  }
}

}  // namespace bench
