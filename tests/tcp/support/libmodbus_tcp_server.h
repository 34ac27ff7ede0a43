// A Modbus TCP server made with libmodbus, on 127.0.0.1 at a free port, serving one connection
// at a time on a thread of its own (unit 1; libmodbus answers any unit).
// Data (wire addresses from 0): holding registers 0..99 hold 1000 + address, input registers
// 0..9 hold 2000 + address, coils 0..31 are set where address % 3 == 0, discrete inputs 0..31
// where the address is odd. Anything else is answered with exception 2.
#pragma once

#include <modbus.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace tcp_test {

class LibmodbusTcpServer {
 public:
  LibmodbusTcpServer();  // throws std::runtime_error when it cannot listen
  ~LibmodbusTcpServer();
  LibmodbusTcpServer(const LibmodbusTcpServer&) = delete;
  LibmodbusTcpServer& operator=(const LibmodbusTcpServer&) = delete;

  uint16_t port() const { return port_; }
  uint32_t requestsServed() const { return served_.load(); }

 private:
  void serve();
  void serveConnection();

  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* mapping_ = nullptr;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::atomic<uint32_t> served_{0};
  std::thread thread_;
};

}  // namespace tcp_test
