/* Reads holding registers of a Modbus RTU slave on a serial port and prints them, one
 * "REGISTER VALUE" line each (registers counted from 1, as the library counts them).
 *
 *   read_registers PORT REGISTER COUNT [SLAVE]
 *
 * PORT is 1..9 for COM1..COM9; the line runs at 9600 baud, 8 data bits, no parity, 1 stop bit.
 * Build against the installed library:
 *   cc read_registers.c $(pkg-config --cflags --libs brennix) -o read_registers */
#include <brennix/brennix.h>
#include <stdio.h>
#include <stdlib.h>

enum { REPLY_TIMEOUT_MS = 1000, WAIT_LIMIT_MS = 5000, MAX_COUNT = 125 };

/* The number in `text` when it lies in minimum..maximum, else -1. */
static long number(const char* text, long minimum, long maximum) {
  char* end = NULL;
  const long value = strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < minimum || value > maximum) return -1;
  return value;
}

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    fprintf(stderr, "usage: %s PORT REGISTER COUNT [SLAVE]\n", argv[0]);
    return 2;
  }
  const long port = number(argv[1], 1, 9);
  const long start = number(argv[2], 1, 65535);
  const long count = number(argv[3], 1, MAX_COUNT);
  const long slave = argc == 5 ? number(argv[4], 1, 247) : 1;
  if (port < 0 || start < 0 || count < 0 || slave < 0) {
    fprintf(stderr, "%s: PORT 1..9, REGISTER 1..65535, COUNT 1..%d, SLAVE 1..247\n", argv[0],
            MAX_COUNT);
    return 2;
  }

  SerialSettings settings = {0};
  settings.baudRate = 9600;
  settings.dataBits = 8;
  const int32_t id = ConnectRTU((int32_t)port, REPLY_TIMEOUT_MS, &settings);
  if (id < 0) {
    char reason[256];
    GetConnectFailure((int32_t)port, reason, sizeof reason);
    fprintf(stderr, "%s: cannot open COM%ld: %s\n", argv[0], port, reason);
    return 1;
  }

  /* Start the read, block until it has ended, then collect it. No window is needed. */
  const ModbusRequest request = {(uint8_t)slave, 3, (uint16_t)start, (uint16_t)count};
  uint16_t values[MAX_COUNT];
  int32_t result = PollMODBUS(id, &request);
  if (result == MB_OK) result = BrennixWaitTransaction(id, WAIT_LIMIT_MS);
  if (result == MB_OK) result = MODBUSResponse(id, NULL, values, (uint16_t)count);

  if (result == MB_OK) {
    for (long i = 0; i < count; ++i) printf("%ld %u\n", start + i, (unsigned)values[i]);
  } else {
    fprintf(stderr, "%s: %s (%d)\n", argv[0], BrennixResultText(result), (int)result);
  }
  CloseConnection(id);
  return result == MB_OK ? 0 : 1;
}
