// Modbus TCP connect. The TCP transport is not built yet: every connect fails.
#include "brennix/brennix.h"

int32_t ConnectTCP(uint32_t /*address*/, const TcpConnectParams* /*params*/) { return -1; }
