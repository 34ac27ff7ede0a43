// A libmodbus RTU slave (address 1) serving on the master side of a pseudo-terminal from its own
// thread, with a register map the test fills in and inspects.
#pragma once

#include <modbus.h>

#include <atomic>
#include <thread>

namespace brennix_test {

class ModbusSlave {
 public:
  static constexpr int kSize = 256;

  explicit ModbusSlave(int masterFd);
  ~ModbusSlave();
  ModbusSlave(const ModbusSlave&) = delete;
  ModbusSlave& operator=(const ModbusSlave&) = delete;

  // Read the map only between transactions (after the response message).
  modbus_mapping_t& map() { return *map_; }

 private:
  void serve();

  modbus_t* context_;
  modbus_mapping_t* map_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace brennix_test
