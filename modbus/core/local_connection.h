// What a connection owns inside the process that opened it: the end of its transactions as
// waiters see it, the port, the worker thread, its start event, the wake signal that cuts the
// worker's waits short, the frame buffer, and the modem call or TCP link it runs over. Created by the connect, destroyed when the record is
// released.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "codec/codec.h"
#include "core/transaction_end.h"
#include "modem/modem_call.h"
#include "platform/serial_port.h"
#include "serial/line_io.h"
#include "serial/line_watch.h"
#include "serial/send_handoff.h"
#include "tcp/tcp_link.h"

namespace brennix {

struct LocalConnection {
  TransactionEnd ended;  // first: the transports below announce through it until they stop
  platform::SerialPort port;
  StartSignal startEvent;
  WakeSignal wake;
  SendHandoff handoff;  // requests sent in place on a direct line
  std::thread worker;
  uint8_t frame[codec::kFrameBufferSize] = {};
  LineWatch* lineWatch = nullptr;    // the modem call whose line the worker serves
  std::unique_ptr<ModemCall> call;   // modem connection
  std::unique_ptr<TcpLink> tcp;      // Modbus TCP connection
};

}  // namespace brennix
