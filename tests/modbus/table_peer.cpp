// A second process that loads the library, for the tests of the shared connection table.
// Reads commands from stdin, one a line, and answers each with one line on stdout:
//   connect <port>   ConnectRTU at 9600 baud; prints the id or -1
//   close <id>       CloseConnection; prints the result
//   pid              prints the process id
// End of input ends the process normally, unloading the library.
#include <unistd.h>

#include <iostream>
#include <string>

#include "brennix/brennix.h"

int main() {
  std::string command;
  while (std::cin >> command) {
    if (command == "connect") {
      int32_t port = 0;
      std::cin >> port;
      SerialSettings settings{};
      settings.baudRate = 9600;
      settings.dataBits = 8;
      std::cout << ConnectRTU(port, 1000, &settings) << std::endl;
    } else if (command == "close") {
      int32_t id = 0;
      std::cin >> id;
      std::cout << CloseConnection(id) << std::endl;
    } else if (command == "pid") {
      std::cout << getpid() << std::endl;
    } else {
      std::cout << "unknown" << std::endl;
    }
  }
  return 0;
}
