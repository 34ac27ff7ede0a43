// Reference request and reply frames, computed independently with pymodbus 3.0.0's RTU and
// ASCII framers (and its computeCRC / computeLRC for function 65 and the long registers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brennix/brennix.h"

namespace codec_test {

struct ReferenceExchange {
  const char* name;
  bool daniels;                        // sent in the Daniels framings instead of the plain ones
  ModbusRequest request;
  std::vector<uint8_t> writeArea;      // data area before building (values to write)
  std::vector<uint8_t> rtuRequest;
  std::string asciiRequest;
  std::vector<uint8_t> rtuReply;       // empty for a broadcast write
  std::string asciiReply;
  std::vector<uint8_t> unpacked;       // data area prefix after the reply; empty for writes
};

const std::vector<ReferenceExchange>& referenceExchanges();

}  // namespace codec_test
