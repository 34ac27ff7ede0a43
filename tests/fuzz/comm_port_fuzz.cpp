// "CommPort.txt" as found in the tool's starting folder: whatever it holds, the port read is one
// of COM1..COM4, and a port written is read back.
// Input: the file's bytes.
#include <QString>

#include "fuzz_input.h"
#include "temp_folder.h"
#include "tool/link/comm_port_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeTempFile(kCommPortFileName, data, size);
  const QString folder = QString::fromStdString(fuzz::tempFolder());
  const int16_t port = ReadCommPortFile(folder);
  FUZZ_CHECK(port >= 1 && port <= 4);
  QString error;
  FUZZ_CHECK(WriteCommPortFile(folder, port, error));
  FUZZ_CHECK(ReadCommPortFile(folder) == port);
  return 0;
}
