// RC4 stream cipher: Jet scrambles part of the database header page with it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jet {

// XORs `size` bytes at `data` with the RC4 key stream of `key` (encrypting and decrypting alike).
void Rc4Apply(const std::uint8_t* key, std::size_t keySize, std::uint8_t* data, std::size_t size);

}  // namespace jet
