// A Modbus TCP device played by the test: it listens on 127.0.0.1 at a free port, and the test
// reads each request frame and answers with whatever bytes it likes, in pieces, late, or not at
// all, or closes the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tcp_test {

using Bytes = std::vector<uint8_t>;

class RawTcpPeer {
 public:
  RawTcpPeer();  // throws std::runtime_error when it cannot listen
  ~RawTcpPeer();
  RawTcpPeer(const RawTcpPeer&) = delete;
  RawTcpPeer& operator=(const RawTcpPeer&) = delete;

  uint16_t port() const { return port_; }

  // Takes the next connection (the previous one is closed). False when none comes in time.
  bool accept(int timeoutMs = 5000);
  // One request frame (MBAP header and the bytes its length field announces); empty when none
  // arrives in time or the client has closed.
  Bytes readFrame(int timeoutMs = 5000);
  // True when the client closes the connection within the time.
  bool clientClosed(int timeoutMs);
  void send(const Bytes& bytes);
  // Closes the sending half: the client reads the end of the stream, and the peer can still see
  // the client close its end.
  void endSending();
  void closeConnection();
  void stopListening();

 private:
  bool readExactly(uint8_t* data, size_t length, int timeoutMs);

  int listenFd_ = -1;
  int connectionFd_ = -1;
  uint16_t port_ = 0;
};

// The reply frame to a request frame: its transaction identifier, protocol 0, and `adu`.
Bytes replyTo(const Bytes& request, const Bytes& adu);

}  // namespace tcp_test
