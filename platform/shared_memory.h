// Named shared memory with create-or-open semantics, owner-only (0600).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class SharedMemory {
 public:
  // Opens the region `name` of this user, creating it with `size` zero bytes when it does not
  // exist. `created` tells whether this call made it. Null when it cannot be mapped.
  static std::unique_ptr<SharedMemory> openOrCreate(const std::string& name, size_t size,
                                                    bool& created);
  ~SharedMemory();  // unmaps; the region lives on for other processes
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }

  // Removes the name so that the next openOrCreate starts a fresh zero-filled region.
  static void remove(const std::string& name);

 private:
  SharedMemory(void* data, size_t size) : data_(data), size_(size) {}
  void* data_;
  size_t size_;
};

}  // namespace platform
