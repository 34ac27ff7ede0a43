/*
 * A key-scheduling pass mixes a 256-byte permutation with the key; then each data byte is XORed in
 * place with the next key stream byte, so applying it twice with the same key restores the data.
 */
#include "tool/model/config_database/rc4.h"

#include <array>
#include <utility>

namespace jet {

void Rc4Apply(const std::uint8_t* key, std::size_t keySize, std::uint8_t* data, std::size_t size) {
  // An empty key leaves the data untouched and keeps `i % keySize` from dividing by zero.
  if (keySize == 0) return;
  std::array<std::uint8_t, 256> state{};
  for (std::size_t i = 0; i < state.size(); ++i) state[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < state.size(); ++i) {
    // The uint8_t casts wrap modulo 256: j = 250, state[i] = 10, key byte 3 gives 7.
    j = static_cast<std::uint8_t>(j + state[i] + key[i % keySize]);
    std::swap(state[i], state[j]);
  }
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  for (std::size_t n = 0; n < size; ++n) {
    x = static_cast<std::uint8_t>(x + 1);
    y = static_cast<std::uint8_t>(y + state[x]);
    std::swap(state[x], state[y]);
    data[n] ^= state[static_cast<std::uint8_t>(state[x] + state[y])];
  }
}

}  // namespace jet
