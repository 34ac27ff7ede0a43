// Named shared memory with create-or-open semantics, owner-only (0600). A region lives while
// some process has it open; once the last one has let go, the next openOrCreate makes it anew,
// zero-filled (a file left behind by a crashed process is not taken for a live region).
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
  ~SharedMemory();  // unmaps; the region lives on while other processes hold it
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }

  // Removes the name so that the next openOrCreate starts a fresh zero-filled region; processes
  // that hold the old one keep it.
  static void remove(const std::string& name);

 private:
  SharedMemory(void* data, size_t size, int holdFd) : data_(data), size_(size), holdFd_(holdFd) {}
  void* data_;
  size_t size_;
  int holdFd_;  // open region file carrying this process's shared flock
};

}  // namespace platform
