/* brennix: Modbus master library (RTU, ASCII, Daniels RTU/ASCII, Modbus TCP, modem calls).
 *
 * Every transaction is asynchronous: a starting call (PollMODBUS, WriteMODBUS,
 * WriteTransparentString) returns at once and the transaction runs on a library thread. Its end
 * is told three ways; use any of them, or several:
 *   - posted to the window named with HookRspNotification (message number chosen by the caller,
 *     wParam = conversation start in the debug ring, lParam = bytes sent plus received);
 *   - BrennixWaitTransaction blocks the calling thread until it, with a time-out;
 *   - BrennixTransactionFd gives a descriptor that becomes readable, for poll(), epoll or an
 *     event loop.
 * The caller then collects the result with MODBUSResponse or ReadTransparentResponse.
 *
 * Windows are the message windows of the suite's platform layer: 32-bit handles, 0 = none. A
 * program that waits with the calls above needs no window: pass 0.
 *
 * Modbus TCP and a hooked window of the calling process: the thread that waits on that window
 * (its get(), or an event loop on its descriptor followed by tryGet()) takes the reply itself
 * and finds the response message at once, with no library thread in between. A connection that
 * is also waited on with BrennixWaitTransaction or BrennixTransactionFd has its replies taken by
 * its library thread from then on, and MODBUSResponse or ReadTransparentResponse asked while the
 * transaction runs take a reply that has come; so every way of waiting sees the end at once.
 *
 * Threads. The calls may be made from any thread. On one connection id:
 *   - PollMODBUS, WriteMODBUS and WriteTransparentString may race: exactly one of them starts
 *     its transaction, every other gets 257 (busy) until that transaction has ended.
 *   - MODBUSResponse and ReadTransparentResponse give 257 while a transaction runs. Once it has
 *     ended, its results stay until the next transaction starts: the thread that started it
 *     should collect them before any thread starts another (the library does not hold them).
 *   - BrennixWaitTransaction, BrennixTransactionFd, ReadDebugData and HookRspNotification are
 *     safe at any time; any number of threads may wait at once.
 *   - CloseConnection must not run while another thread is inside a call on the same id, except
 *     BrennixWaitTransaction, which then returns 256. After the close the id is invalid (and
 *     may be handed to the next connection).
 * Connects and closes of different ids, and calls on different ids, never interfere. */
#ifndef BRENNIX_H
#define BRENNIX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BRENNIX_EXPORT __attribute__((visibility("default")))

typedef uint32_t BrennixWindow;

/* Result codes: 0 success, 1..255 the slave's exception code, else one of these. */
enum {
  MB_OK = 0,
  MB_ERR_INVALID_ID = 256,      /* bad connection id; transparent string above 540 bytes */
  MB_ERR_BUSY = 257,            /* a transaction is still running */
  MB_ERR_START_ZERO = 258,      /* startRegister is 0 */
  MB_ERR_READ_BROADCAST = 259,  /* slave 0 in a read */
  MB_ERR_COUNT = 260,           /* count 0, above the limit, past register 65535, or too large
                                   for the data area or the frame */
  MB_ERR_FUNCTION = 261,        /* function code not supported */
  MB_ERR_NO_DATA_AREA = 262,    /* connection has no data area */
  MB_ERR_TIMEOUT = 263,         /* no complete reply in time, wrong length, unusable TCP reply */
  MB_ERR_CHECKSUM = 265,        /* CRC or LRC mismatch */
  MB_ERR_WRONG_SLAVE = 267,     /* reply from another slave address */
  MB_ERR_TCP_SEND = 268,        /* TCP: request not sent whole, or transparent string too long */
  MB_ERR_TCP_FUNCTION = 272,    /* TCP: function code the TCP transport cannot write */
  MB_ERR_PORT_LOST = 273,       /* the port device failed or vanished; the connection answers
                                   this until it is closed */
  MB_ERR_REPLY_MISMATCH = 274   /* a reply for another function, count, address or value */
};

/* Framings (ConnectionRecord.framing). */
enum { MB_FRAMING_ASCII = 0, MB_FRAMING_RTU = 1, MB_FRAMING_DANIELS_ASCII = 2,
       MB_FRAMING_DANIELS_RTU = 3 };

/* Connection events posted with the connection message (wParam). */
enum { MB_EVENT_CALL_CONNECTED = 1, MB_EVENT_CALL_ENDED = 2, MB_EVENT_TCP_CONNECTED = 3,
       MB_EVENT_TCP_CLOSED = 4 };

#define MB_DATA_AREA_BYTES 256
#define MB_DEBUG_RING_ENTRIES 1024
#define MB_TRANSPARENT_MAX 540
#define MB_CONNECTIONS 9

#pragma pack(push, 1)
typedef struct ModbusRequest {
  uint8_t slave;          /* 0 = broadcast (writes only) */
  uint8_t function;
  uint16_t startRegister; /* counted from 1; the wire carries startRegister - 1 */
  uint16_t count;
} ModbusRequest;

typedef struct SerialSettings {
  uint32_t baudRate;
  uint8_t parity;   /* 0 none, 1 odd, 2 even, 3 mark, 4 space */
  uint8_t stopBits; /* 0 one, 1 one and a half, 2 two */
  uint8_t dataBits;
  uint8_t pad0;
  uint32_t ctsFlow; /* bit 0: output waits for CTS */
  uint32_t dsrFlow; /* bit 0: output waits for DSR */
  uint8_t rtsOnDelayMs;
  uint8_t rtsOffDelayMs;
  uint8_t pad1[2];
} SerialSettings;

typedef struct TcpConnectParams {
  BrennixWindow window;
  uint32_t responseMessage;
  uint32_t connectionMessage;
  uint16_t framing;
  uint8_t pad[2];
  int32_t timeoutMs;
} TcpConnectParams;

typedef struct DialRequest {
  char phoneNumber[52]; /* zero-terminated */
  BrennixWindow window;
  uint32_t connectionMessage;
  uint16_t framing;
  uint8_t pad[2];
  int32_t timeoutMs;
} DialRequest;
#pragma pack(pop)

BRENNIX_EXPORT uint16_t Get_Modbus_DLL_Revision(void); /* 0x0504 */

/* Serial connects: port 1..9 ("COM<port>"), timeoutMs >= 50, settings required. Connection id
 * 1..9, or -1. */
BRENNIX_EXPORT int32_t ConnectRTU(int32_t port, int32_t timeoutMs, const SerialSettings* settings);
BRENNIX_EXPORT int32_t ConnectASCII(int32_t port, int32_t timeoutMs, const SerialSettings* settings);
BRENNIX_EXPORT int32_t ConnectDanielsRTU(int32_t port, int32_t timeoutMs,
                                         const SerialSettings* settings);
BRENNIX_EXPORT int32_t ConnectDanielsASCII(int32_t port, int32_t timeoutMs,
                                           const SerialSettings* settings);
/* Why the last serial connect of COM<port> (1..9) in this process failed, for the technician:
 * "busy (held by torvex, process 1234)", "busy (held by another program)", "permission denied
 * on /dev/ttyS0 (join the dialout group: ...)", "no such device (/dev/ttyS0)", "not a serial
 * device (/dev/null: a device that is no terminal)", "line settings refused: ...", "all 9
 * connections are in use", ... Show it as "cannot open COM<port>: " + reason. Copies the
 * zero-terminated reason into buffer (cut to size - 1 characters; nothing when buffer is null
 * or size is 0) and returns its full length: 0 ("") when the port's last connect succeeded, when
 * none was tried, or for a port outside 1..9. */
BRENNIX_EXPORT int32_t GetConnectFailure(int32_t port, char* buffer, int32_t size);

/* Modbus TCP: IPv4 address in network byte order. Connection id, or -1. */
BRENNIX_EXPORT int32_t ConnectTCP(uint32_t address, const TcpConnectParams* params);

BRENNIX_EXPORT int32_t CloseConnection(int32_t id);
BRENNIX_EXPORT int32_t HookRspNotification(int32_t id, BrennixWindow window, uint32_t message,
                                           uint32_t userValue);

/* Start a read or a write: 0 when started, else the first failing check (a null request is
 * 256). The values of a write are 2 bytes each, 4 in the Daniels framings; may be null. */
BRENNIX_EXPORT int32_t PollMODBUS(int32_t id, const ModbusRequest* request);
BRENNIX_EXPORT int32_t WriteMODBUS(int32_t id, const ModbusRequest* request, const void* values);
/* Status of the last transaction (256 bad id, 257 busy); copies the request (when not null)
 * and 2 x min(count, 128) bytes of values (when not null). */
BRENNIX_EXPORT int32_t MODBUSResponse(int32_t id, ModbusRequest* request, void* values,
                                      uint16_t count);
/* Copies `count` log entries from `start` (0..1023), wrapping; returns count, or 0. */
BRENNIX_EXPORT int32_t ReadDebugData(int32_t id, uint16_t* entries, int32_t start, int32_t count);
/* Sends `length` (at most 540) bytes as they are and collects the raw reply. */
BRENNIX_EXPORT int32_t WriteTransparentString(int32_t id, uint16_t length, const uint8_t* bytes);
/* Copies min(size, reply length) bytes of the raw reply (none when buffer is null) and sets
 * *length (when not null) to the count copied. 0, 256 bad id, 257 while a transaction runs. */
BRENNIX_EXPORT int32_t ReadTransparentResponse(int32_t id, uint16_t* length, uint8_t* buffer,
                                               uint16_t size);

/* The procedure of a Modbus TCP connection's socket window (its handle is the record's
 * socketWindow), with the platform's window-procedure arguments. The message is handled on the
 * window's own thread, as a window procedure runs on its window's thread: WM_USER + 1 (0x0401)
 * closes the window and with it the connection (a transaction waiting for its reply ends with
 * 263 and the close is reported with MB_EVENT_TCP_CLOSED); WM_USER + 2 (0x0402), a socket event,
 * takes what has arrived on the socket; WM_TIMER (0x0113) with wParam 1 is the reply time-out;
 * any other message is left alone. 0, or 256 when the window is no socket window of this
 * process. */
BRENNIX_EXPORT int32_t MBAPWndProc(BrennixWindow window, uint32_t message, uint32_t wParam,
                                   uint32_t lParam);

/* Modem calls over data modems. */
BRENNIX_EXPORT int32_t NumberOfLineDevices(void);
BRENNIX_EXPORT int32_t GetLineDeviceName(int32_t device, char* buffer, uint16_t size);
BRENNIX_EXPORT int32_t DialCall(int32_t device, const DialRequest* request);
BRENNIX_EXPORT char* GetCallState(char* buffer, int32_t size);
BRENNIX_EXPORT void AbortTheCall(int32_t id);

/* Waiting without a window.
 *
 * BrennixWaitTransaction blocks until no transaction runs on `id`: the current one has ended
 * (its results are ready for MODBUSResponse or ReadTransparentResponse) or none was running.
 * timeoutMs < 0 waits without limit. Returns 0 idle, 257 still running when timeoutMs has
 * passed, 256 bad id or the connection was closed meanwhile. The transaction's own outcome (a
 * time-out of the slave is 263) comes from MODBUSResponse.
 *
 * BrennixTransactionFd returns a descriptor of `id` (the same one each time; -1 for a bad id)
 * that becomes readable when a transaction ends. A starting call that returns 0 first makes it
 * unreadable, so once readable it tells of the transaction started last. Reading 8 bytes from it
 * (it is non-blocking) also makes it unreadable. The library owns it: do not close it; it is
 * closed by CloseConnection (remove it from an epoll set first). Transactions refused by the
 * starting call (a non-zero result) never make it readable, as they post no message either. */
BRENNIX_EXPORT int32_t BrennixWaitTransaction(int32_t id, int32_t timeoutMs);
BRENNIX_EXPORT int32_t BrennixTransactionFd(int32_t id);

/* Text for a result code ("success", "Illegal data address (exception 2)", "time-out", ...);
 * the exceptions 1-6, 8, 10 and 11 are named, others read "slave exception N". Never null. */
BRENNIX_EXPORT const char* BrennixResultText(int32_t code);

#ifdef __cplusplus
}
#endif

#endif /* BRENNIX_H */
