/*
 * Keeps the last call's progress text in one fixed, zero-terminated buffer for the whole process;
 * every write and copy holds stateMutex, so a reader never sees a half-written text.
 */
#include "modem/call_state.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace brennix {
namespace {

constexpr size_t kCallStateBytes = 50;  // 49 characters and the terminator

std::mutex stateMutex;
char stateText[kCallStateBytes] = "";

}  // namespace

void setCallState(std::string_view text) {
  std::lock_guard<std::mutex> lock(stateMutex);
  const size_t length = std::min(text.size(), kCallStateBytes - 1);
  std::memcpy(stateText, text.data(), length);
  stateText[length] = '\0';
}

void copyCallState(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  std::lock_guard<std::mutex> lock(stateMutex);
  // size is at least 1 here, so size - 1 cannot wrap: size 1 copies nothing and writes only the
  // terminator.
  const size_t length = std::min(std::strlen(stateText), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, stateText, length);
  buffer[length] = '\0';
}

}  // namespace brennix
