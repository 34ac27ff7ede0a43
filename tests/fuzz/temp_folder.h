// One private folder per fuzz process for the files a target writes and for the runtime and COM
// folders of message windows and shared memory; removed when the process ends normally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The folder, created on first use; KELMORA_RUNTIME_DIR, KELMORA_COM_DIR and TORVEX_CONFIG_DIR
// point into it from then on.
const std::string& tempFolder();

// Replaces the file `name` in the folder with `size` bytes; returns its path.
std::string writeTempFile(const std::string& name, const uint8_t* data, size_t size);

}  // namespace fuzz
