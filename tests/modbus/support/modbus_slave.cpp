#include "support/modbus_slave.h"

#include <unistd.h>

#include <stdexcept>

namespace brennix_test {

ModbusSlave::ModbusSlave(int masterFd)
    : context_(modbus_new_rtu("/dev/null", 9600, 'N', 8, 1)),
      map_(modbus_mapping_new(kSize, kSize, kSize, kSize)) {
  if (context_ == nullptr || map_ == nullptr) throw std::runtime_error("libmodbus set-up failed");
  modbus_set_slave(context_, 1);
  modbus_set_socket(context_, masterFd);
  // Wake up now and then to notice the end of the test.
  modbus_set_indication_timeout(context_, 0, 100000);
  thread_ = std::thread([this] { serve(); });
}

ModbusSlave::~ModbusSlave() {
  stop_ = true;
  thread_.join();
  modbus_mapping_free(map_);
  modbus_free(context_);  // the descriptor belongs to the pseudo-terminal
}

void ModbusSlave::serve() {
  uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
  while (!stop_) {
    const int length = modbus_receive(context_, query);
    if (length > 0) {
      modbus_reply(context_, query, length, map_);
    } else if (length < 0 && errno != ETIMEDOUT) {
      usleep(10000);  // the terminal side is not open yet, or a garbled frame
    }
  }
}

}  // namespace brennix_test
