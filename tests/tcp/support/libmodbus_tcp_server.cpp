/*
 * Runs a libmodbus TCP server on the loopback address for the tests to talk to. The constructor
 * builds the context and the data tables, fills them, listens on port 0 so the system picks a free
 * port that getsockname then reports, and only then starts the serving thread. That thread takes
 * one connection at a time and answers its requests until the client goes or the stop pipe is
 * written. The destructor writes that pipe, joins the thread and frees everything afterwards, so
 * the thread never sees freed state.
 */
#include "support/libmodbus_tcp_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace tcp_test {
namespace {

constexpr int kCoils = 32;
constexpr int kDiscreteInputs = 32;
constexpr int kHoldingRegisters = 100;
constexpr int kInputRegisters = 10;

// Waits until `fd` is readable; false when the stop pipe was written first.
bool readable(int fd, int stopFd) {
  // Waits with no time-out and retries when poll fails, for example on EINTR. Any event on the
  // stop pipe gives false, even when `fd` is readable too, so a stop always wins.
  pollfd fds[] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  while (poll(fds, 2, -1) < 0) {
  }
  return fds[1].revents == 0;
}

}  // namespace

LibmodbusTcpServer::LibmodbusTcpServer() {
  ctx_ = modbus_new_tcp("127.0.0.1", 0);
  mapping_ = modbus_mapping_new(kCoils, kDiscreteInputs, kHoldingRegisters, kInputRegisters);
  if (ctx_ == nullptr || mapping_ == nullptr || pipe(stopPipe_) != 0) {
    throw std::runtime_error("libmodbus server set-up failed");
  }
  // Worked values: holding register 10 holds 1010, input register 3 holds 2003, coil 3 is set and
  // coil 4 is not.
  for (int a = 0; a < kCoils; ++a) mapping_->tab_bits[a] = a % 3 == 0;
  for (int a = 0; a < kDiscreteInputs; ++a) mapping_->tab_input_bits[a] = a % 2 == 1;
  for (int a = 0; a < kHoldingRegisters; ++a) mapping_->tab_registers[a] = static_cast<uint16_t>(1000 + a);
  for (int a = 0; a < kInputRegisters; ++a) {
    mapping_->tab_input_registers[a] = static_cast<uint16_t>(2000 + a);
  }
  // The backlog is 1 because connections are served one after another.
  listenFd_ = modbus_tcp_listen(ctx_, 1);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (listenFd_ < 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    throw std::runtime_error(std::string("libmodbus listen failed: ") + modbus_strerror(errno));
  }
  port_ = ntohs(bound.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LibmodbusTcpServer::~LibmodbusTcpServer() {
  if (thread_.joinable()) {
    const char stop = 1;
    // The write result is ignored because one byte is enough to make the pipe readable and wake
    // both waits.
    [[maybe_unused]] const ssize_t written = write(stopPipe_[1], &stop, 1);
    thread_.join();
  }
  if (listenFd_ >= 0) close(listenFd_);
  for (int fd : stopPipe_) {
    if (fd >= 0) close(fd);
  }
  if (mapping_ != nullptr) modbus_mapping_free(mapping_);
  if (ctx_ != nullptr) modbus_free(ctx_);
}

void LibmodbusTcpServer::serve() {
  while (readable(listenFd_, stopPipe_[0])) {
    // A failed accept goes back to waiting rather than ending the thread.
    if (modbus_tcp_accept(ctx_, &listenFd_) < 0) continue;
    serveConnection();
  }
}

void LibmodbusTcpServer::serveConnection() {
  uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  while (readable(modbus_get_socket(ctx_), stopPipe_[0])) {
    // A zero length gets no reply and is not counted.
    const int length = modbus_receive(ctx_, query);
    if (length < 0) break;  // the client has gone
    if (length > 0) {
      // Counted before the reply goes out, so a client that has its reply sees it counted.
      ++served_;
      modbus_reply(ctx_, query, length, mapping_);
    }
  }
  // Closes only the connection's socket, so the listening socket is still there for the next
  // accept.
  modbus_close(ctx_);
}

}  // namespace tcp_test
