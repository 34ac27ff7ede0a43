// Modbus ASCII on the simulated line: ':' , the ADU in upper-case hex, the LRC in hex, CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim {

// Collects what arrives on the line and hands out the ADUs of whole frames whose LRC is right;
// broken frames and noise between frames are dropped, as a governor drops them.
class AsciiFrameReader {
 public:
  void add(std::span<const uint8_t> bytes);
  std::optional<std::vector<uint8_t>> next();

 private:
  std::string pending_;
};

// The frame of `adu` with its LRC.
std::vector<uint8_t> asciiFrame(std::span<const uint8_t> adu);

}  // namespace sim
