// Modem calls. No telephony service is available yet: there are no line devices, so every
// device number is invalid and no call is ever placed.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "brennix/brennix.h"

namespace {

constexpr size_t kCallStateTextSize = 50;  // at most 49 characters and the terminator

std::mutex callStateMutex;
char callStateText[kCallStateTextSize] = "";

void setCallState(const char* text) {
  std::lock_guard<std::mutex> lock(callStateMutex);
  const size_t length = std::min(std::strlen(text), kCallStateTextSize - 1);
  std::memcpy(callStateText, text, length);
  callStateText[length] = '\0';
}

}  // namespace

int32_t NumberOfLineDevices(void) { return 0; }

int32_t GetLineDeviceName(int32_t /*device*/, char* /*buffer*/, uint16_t /*size*/) { return 0; }

int32_t DialCall(int32_t /*device*/, const DialRequest* /*request*/) {
  setCallState("Invalid Line Device Id");
  return -1;
}

char* GetCallState(char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return buffer;
  std::lock_guard<std::mutex> lock(callStateMutex);
  const size_t length =
      std::min(std::strlen(callStateText), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, callStateText, length);
  buffer[length] = '\0';
  return buffer;
}

void AbortTheCall(int32_t /*id*/) {}
