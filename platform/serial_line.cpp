#include "platform/serial_line.h"

namespace platform {
namespace {

struct BaudEntry {
  uint32_t rate;
  speed_t code;
};

// The rates termios offers by name; others (14400, 56000, 128000, 256000) are refused.
constexpr BaudEntry kBaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

bool baudCode(uint32_t rate, speed_t& code) {
  for (const BaudEntry& entry : kBaudRates) {
    if (entry.rate == rate) {
      code = entry.code;
      return true;
    }
  }
  return false;
}

bool dataBitsFlag(uint8_t bits, tcflag_t& flag) {
  switch (bits) {
    case 5: flag = CS5; return true;
    case 6: flag = CS6; return true;
    case 7: flag = CS7; return true;
    case 8: flag = CS8; return true;
    default: return false;
  }
}

// Parity 0 none, 1 odd, 2 even, 3 mark, 4 space; false for other values.
bool parityFlags(uint8_t parity, tcflag_t& flags) {
  switch (parity) {
    case 0: flags = 0; return true;
    case 1: flags = PARENB | PARODD; return true;
    case 2: flags = PARENB; return true;
    case 3: flags = PARENB | CMSPAR | PARODD; return true;
    case 4: flags = PARENB | CMSPAR; return true;
    default: return false;
  }
}

}  // namespace

bool applyLineSettings(const LineSettings& settings, termios& attributes) {
  speed_t speed = 0;
  tcflag_t sizeFlag = 0;
  tcflag_t parity = 0;
  if (!baudCode(settings.baudRate, speed) || !dataBitsFlag(settings.dataBits, sizeFlag) ||
      !parityFlags(settings.parity, parity) || settings.stopBits > 2) {
    return false;
  }
  termios result = attributes;
  cfmakeraw(&result);
  result.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  result.c_cflag |= CLOCAL | CREAD | sizeFlag | parity;
  if (settings.stopBits != 0) result.c_cflag |= CSTOPB;  // one and a half is sent as two
  if (settings.ctsFlow) result.c_cflag |= CRTSCTS;
  // A byte with a parity error arrives as 0, so the frame check rejects the reply. Without
  // parity there is nothing to check (a check left from earlier settings is cleared).
  result.c_iflag &= ~INPCK;
  if (parity != 0) result.c_iflag |= INPCK;
  result.c_cc[VMIN] = 0;
  result.c_cc[VTIME] = 0;
  if (cfsetispeed(&result, speed) != 0 || cfsetospeed(&result, speed) != 0) return false;
  attributes = result;
  return true;
}

}  // namespace platform
