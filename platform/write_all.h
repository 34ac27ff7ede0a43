// Writing a whole buffer to a file descriptor: a pipe or a file may take it in parts.
#pragma once

#include <cstddef>

namespace platform {

// Writes all `size` bytes of `data` to `fd`, going on after partial writes and interrupted calls.
// False, with errno saying why, when a write fails; a write that takes nothing gives EIO rather
// than a loop that never ends.
bool writeAll(int fd, const void* data, size_t size);

}  // namespace platform
