// What a connection owns inside the process that opened it: the port, the worker thread, its
// start event, the wake signal that cuts the worker's waits short, and the frame buffer.
// Created by the connect, destroyed when the record is released.
#pragma once

#include <cstdint>
#include <thread>

#include "codec/codec.h"
#include "platform/auto_reset_event.h"
#include "platform/serial_port.h"
#include "serial/line_io.h"

namespace brennix {

struct LocalConnection {
  platform::SerialPort port;
  platform::AutoResetEvent startEvent;
  WakeSignal wake;
  std::thread worker;
  uint8_t frame[codec::kFrameBufferSize] = {};
};

}  // namespace brennix
