/*
 * A test-driven Modbus TCP device. The constructor binds the loopback address at port 0 and
 * listens. `accept` replaces any earlier connection, and `readFrame` reads the 6-byte MBAP header
 * and then as many bytes as its length field announces. `send` writes until all is sent or an
 * error stops it. Every wait goes through poll with a time-out, so a silent or closed client makes
 * calls return false or empty instead of blocking the test.
 */
#include "support/raw_tcp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace tcp_test {

RawTcpPeer::RawTcpPeer() {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname reads the bound address back into `address`, because the port was left 0 for the
  // system to choose.
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd_, 4) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("raw peer cannot listen");
  }
  port_ = ntohs(address.sin_port);
}

RawTcpPeer::~RawTcpPeer() {
  closeConnection();
  stopListening();
}

bool RawTcpPeer::accept(int timeoutMs) {
  closeConnection();
  pollfd watch{listenFd_, POLLIN, 0};
  // poll gives 0 on time-out and a negative value on error; both count as no connection.
  if (poll(&watch, 1, timeoutMs) <= 0) return false;
  connectionFd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  return connectionFd_ >= 0;
}

bool RawTcpPeer::readExactly(uint8_t* data, size_t length, int timeoutMs) {
  size_t done = 0;
  while (done < length) {
    pollfd watch{connectionFd_, POLLIN, 0};
    // The time-out holds for each wait, not for the whole read, so a frame arriving in many slow
    // pieces can take longer than `timeoutMs` in total.
    if (poll(&watch, 1, timeoutMs) <= 0) return false;
    const ssize_t got = ::recv(connectionFd_, data + done, length - done, 0);
    // A recv of 0 means the client ended the stream before the count was reached.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

Bytes RawTcpPeer::readFrame(int timeoutMs) {
  Bytes frame(6);
  if (connectionFd_ < 0 || !readExactly(frame.data(), frame.size(), timeoutMs)) return {};
  // Bytes 4 and 5 hold the big-endian length of what follows the header; for example 0x00 0x06
  // gives six more bytes.
  const size_t length = static_cast<size_t>(frame[4] << 8 | frame[5]);
  frame.resize(6 + length);
  if (!readExactly(frame.data() + 6, length, timeoutMs)) return {};
  return frame;
}

bool RawTcpPeer::clientClosed(int timeoutMs) {
  pollfd watch{connectionFd_, POLLIN, 0};
  // Data from the client makes this false and uses up one byte of it; only a read of 0 bytes
  // counts as a close.
  if (poll(&watch, 1, timeoutMs) <= 0) return false;
  uint8_t byte = 0;
  return ::recv(connectionFd_, &byte, 1, 0) == 0;
}

void RawTcpPeer::send(const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a send to a closed connection fail with an error instead of raising
    // SIGPIPE; after an error the remaining bytes are silently dropped.
    const ssize_t put = ::send(connectionFd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (put <= 0) return;
    done += static_cast<size_t>(put);
  }
}

void RawTcpPeer::endSending() {
  if (connectionFd_ >= 0) ::shutdown(connectionFd_, SHUT_WR);
}

void RawTcpPeer::closeConnection() {
  if (connectionFd_ >= 0) ::close(connectionFd_);
  // Reset to -1 so that a later call, from accept or the destructor, closes nothing twice.
  connectionFd_ = -1;
}

void RawTcpPeer::stopListening() {
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
}

// Bytes 2 and 3 stay zero from the vector's construction, which gives protocol 0. For example, the
// body {1, 3, 2, 0, 42} gives length 5 and an 11-byte frame. A request shorter than 2 bytes, such
// as the empty result of a timed-out readFrame, makes `at` throw.
Bytes replyTo(const Bytes& request, const Bytes& adu) {
  Bytes reply(6 + adu.size());
  reply[0] = request.at(0);
  reply[1] = request.at(1);
  reply[4] = static_cast<uint8_t>(adu.size() >> 8);
  reply[5] = static_cast<uint8_t>(adu.size() & 0xFF);
  std::copy(adu.begin(), adu.end(), reply.begin() + 6);
  return reply;
}

}  // namespace tcp_test
