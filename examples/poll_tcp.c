/* Polls holding registers of a Modbus TCP device, waiting for each reply in poll() on the
 * connection's event descriptor, as an event loop (epoll, GLib, libuv, Qt...) would. Prints one
 * line per round: "round N: VALUE VALUE ...".
 *
 *   poll_tcp ADDRESS PORT REGISTER COUNT [ROUNDS]
 *
 * ADDRESS is an IPv4 address, REGISTER the first holding register counted from 1, unit 1.
 * Build against the installed library:
 *   cc poll_tcp.c $(pkg-config --cflags --libs brennix) -o poll_tcp */
#define _POSIX_C_SOURCE 200809L
#include <arpa/inet.h>
#include <brennix/brennix.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>

enum { REPLY_TIMEOUT_MS = 1000, MAX_COUNT = 125 };
/* The library ends a TCP transaction at the latest 500 ms after the reply time-out. */
static const int kEventLimitMs = REPLY_TIMEOUT_MS + 500 + 2000;

static long number(const char* text, long minimum, long maximum) {
  char* end = NULL;
  const long value = strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < minimum || value > maximum) return -1;
  return value;
}

/* One read: start it, wait for the descriptor, collect. The library's result code. */
static int32_t readOnce(int32_t id, int fd, const ModbusRequest* request, uint16_t* values) {
  int32_t result = PollMODBUS(id, request);
  if (result != MB_OK) return result;
  struct pollfd watch = {fd, POLLIN, 0};
  const int ready = poll(&watch, 1, kEventLimitMs);
  if (ready != 1) return MB_ERR_BUSY; /* the transaction has not ended: should not happen */
  return MODBUSResponse(id, NULL, values, request->count);
}

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    fprintf(stderr, "usage: %s ADDRESS PORT REGISTER COUNT [ROUNDS]\n", argv[0]);
    return 2;
  }
  struct in_addr address;
  const long port = number(argv[2], 1, 65535);
  const long start = number(argv[3], 1, 65535);
  const long count = number(argv[4], 1, MAX_COUNT);
  const long rounds = argc == 6 ? number(argv[5], 1, 1000000) : 1;
  if (inet_pton(AF_INET, argv[1], &address) != 1 || port < 0 || start < 0 || count < 0 ||
      rounds < 0) {
    fprintf(stderr, "%s: ADDRESS a.b.c.d, PORT 1..65535, REGISTER 1..65535, COUNT 1..%d\n",
            argv[0], MAX_COUNT);
    return 2;
  }

  /* The library connects to port 502 unless BRENNIX_TCP_PORT names another. */
  setenv("BRENNIX_TCP_PORT", argv[2], 1);
  TcpConnectParams params = {0}; /* window 0: no window messages, the descriptor tells */
  params.framing = MB_FRAMING_RTU;
  params.timeoutMs = REPLY_TIMEOUT_MS;
  const int32_t id = ConnectTCP(address.s_addr, &params);
  if (id < 0) {
    fprintf(stderr, "%s: cannot connect to %s:%ld\n", argv[0], argv[1], port);
    return 1;
  }
  const int fd = BrennixTransactionFd(id);

  const ModbusRequest request = {1, 3, (uint16_t)start, (uint16_t)count};
  uint16_t values[MAX_COUNT];
  int32_t result = MB_OK;
  for (long round = 1; round <= rounds && result == MB_OK; ++round) {
    result = readOnce(id, fd, &request, values);
    if (result != MB_OK) break;
    printf("round %ld:", round);
    for (long i = 0; i < count; ++i) printf(" %u", (unsigned)values[i]);
    printf("\n");
  }
  if (result != MB_OK) {
    fprintf(stderr, "%s: %s (%d)\n", argv[0], BrennixResultText(result), (int)result);
  }
  CloseConnection(id);
  return result == MB_OK ? 0 : 1;
}
