/*
 * Runs a Modbus device in a child process that answers both TCP clients and RTU masters from one
 * register map. The constructor opens the listening socket and the pseudo-terminals, forks, and
 * waits on a pipe until the child has built its map and contexts; only then is the port recorded,
 * so ok() means the device answers. The child loops forever, polling the socket, the terminals and
 * its accepted connections. The parent closes its own descriptors, and the destructor stops and
 * reaps the child.
 */
#include "bench/support/libmodbus_peer.h"

#include <fcntl.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace bench {
namespace {

// Addresses 0..199, each filled with 1000 + address.
constexpr int kHoldingRegisters = 200;

struct Terminal {
  int master;
  int keepOpen;  // the terminal side held open, so that the master never reads a hang-up
  std::string path;
};

// The terminal side is opened here, before the fork, so both processes inherit it.
bool openTerminal(Terminal& terminal) {
  terminal.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.master < 0 || grantpt(terminal.master) != 0 || unlockpt(terminal.master) != 0) {
    return false;
  }
  terminal.path = ptsname(terminal.master);
  terminal.keepOpen = open(terminal.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  return terminal.keepOpen >= 0;
}

// The serving process: every request on every connection and terminal is answered in turn.
[[noreturn]] void serve(int listenFd, modbus_t* tcp, const std::vector<Terminal>& terminals,
                        int readyFd) {
  // No coils, discrete inputs or input registers; only the holding registers.
  modbus_mapping_t* map = modbus_mapping_new(0, 0, kHoldingRegisters, 0);
  std::vector<modbus_t*> rtu;
  for (size_t i = 0; i < terminals.size(); ++i) {
    modbus_t* context = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    if (context == nullptr) _exit(1);
    modbus_set_slave(context, 1);
    // The context talks to the pseudo-terminal's master descriptor; it is never connected by
    // itself.
    modbus_set_socket(context, terminals[i].master);
    rtu.push_back(context);
  }
  if (map == nullptr) _exit(1);
  for (int a = 0; a < kHoldingRegisters; ++a) map->tab_registers[a] = static_cast<uint16_t>(1000 + a);
  // Sent only once the map and every context exist, so the parent's wait ends with a working
  // device.
  const char ready = 1;
  if (write(readyFd, &ready, 1) != 1) _exit(1);
  close(readyFd);

  std::vector<int> connections;
  // One buffer large enough for either kind of request.
  uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH > MODBUS_RTU_MAX_ADU_LENGTH ? MODBUS_TCP_MAX_ADU_LENGTH
                                                                       : MODBUS_RTU_MAX_ADU_LENGTH];
  for (;;) {
    // Rebuilt each turn: index 0 is the listening socket, then one per terminal, then one per
    // connection in order; the indices below depend on this layout.
    std::vector<pollfd> fds;
    fds.push_back({listenFd, POLLIN, 0});
    for (const Terminal& terminal : terminals) fds.push_back({terminal.master, POLLIN, 0});
    for (int connection : connections) fds.push_back({connection, POLLIN, 0});
    // A failed poll, such as one cut short by a signal, is simply tried again; -1 waits without
    // limit.
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents != 0) {
      const int connection = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) connections.push_back(connection);
    }
    for (size_t i = 0; i < terminals.size(); ++i) {
      if (fds[1 + i].revents == 0) continue;
      const int length = modbus_receive(rtu[i], query);
      if (length > 0) modbus_reply(rtu[i], query, length, map);
    }
    // Connections with no event are kept; a failed receive closes the connection and drops it, and
    // a receive of zero keeps it without a reply.
    std::vector<int> open;
    for (size_t i = 0; i < connections.size(); ++i) {
      const int connection = connections[i];
      if (fds[1 + terminals.size() + i].revents == 0) {
        open.push_back(connection);
        continue;
      }
      // The single TCP context serves every connection in turn by switching its socket before each
      // receive.
      modbus_set_socket(tcp, connection);
      const int length = modbus_receive(tcp, query);
      if (length < 0) {
        close(connection);
        continue;
      }
      if (length > 0) modbus_reply(tcp, query, length, map);
      open.push_back(connection);
    }
    connections.swap(open);
  }
}

}  // namespace

LibmodbusPeer::LibmodbusPeer(int terminals) {
  // Port 0 lets the kernel choose; getsockname reads the chosen port back.
  modbus_t* tcp = modbus_new_tcp("127.0.0.1", 0);
  if (tcp == nullptr) return;
  const int listenFd = modbus_tcp_listen(tcp, 8);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  std::vector<Terminal> opened(static_cast<size_t>(terminals));
  bool made = listenFd >= 0 &&
              getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length) == 0;
  // Once one step fails, no further terminals are opened.
  for (Terminal& terminal : opened) made = made && openTerminal(terminal);
  int ready[2] = {-1, -1};
  if (made && pipe2(ready, O_CLOEXEC) == 0) {
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      serve(listenFd, tcp, opened, ready[1]);
    }
    close(ready[1]);
    char byte = 0;
    // If the child exits before writing, read returns 0 and tcpPort_ stays 0, so ok() is false.
    if (pid_ > 0 && read(ready[0], &byte, 1) == 1) tcpPort_ = ntohs(bound.sin_port);
    close(ready[0]);
  }
  // The parent's descriptors are closed; the child keeps its own copies, so the terminals and
  // socket stay open.
  for (const Terminal& terminal : opened) {
    terminals_.push_back(terminal.path);
    if (terminal.master >= 0) close(terminal.master);
    if (terminal.keepOpen >= 0) close(terminal.keepOpen);
  }
  if (listenFd >= 0) close(listenFd);
  modbus_free(tcp);
}

LibmodbusPeer::~LibmodbusPeer() {
  // Nothing to stop when the fork failed or never happened.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace bench
