// The request a reply answers, read from the front of a fuzz input: framing (low 2 bits), slave,
// function, start register (2), count (2).
#pragma once

#include "codec/codec.h"
#include "fuzz_input.h"

namespace fuzz {

struct RequestInput {
  uint16_t framing;
  ModbusRequest request;
};

inline RequestInput readRequest(Input& in) {
  RequestInput read{};
  read.framing = in.byte() & 3;
  read.request.slave = in.byte();
  read.request.function = in.byte();
  read.request.startRegister = in.word();
  read.request.count = in.word();
  return read;
}

}  // namespace fuzz
