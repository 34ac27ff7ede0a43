#!/usr/bin/python3
"""Modbus TCP server (pymodbus) on 127.0.0.1 at a free port, for cross-checking our TCP client.

Prints "ready <port>" once serving and stops at end of input or on SIGTERM.

Data (wire addresses from 0), unit 1: holding registers 0..99 hold 1000 + address, input
registers 0..9 hold 2000 + address, coils 0..31 are set where address % 3 == 0, discrete inputs
0..31 where the address is odd. Anything else answers exception 2.
"""

import asyncio
import logging
import os
import signal
import sys

# The check shared by the peer scripts: it names a missing Debian package.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pymodbus_peer  # noqa: E402

pymodbus_peer.require()

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import ModbusTcpServer


def server_context():
    store = ModbusSlaveContext(
        hr=ModbusSequentialDataBlock(0, [1000 + a for a in range(100)]),
        ir=ModbusSequentialDataBlock(0, [2000 + a for a in range(10)]),
        co=ModbusSequentialDataBlock(0, [a % 3 == 0 for a in range(32)]),
        di=ModbusSequentialDataBlock(0, [a % 2 == 1 for a in range(32)]),
        zero_mode=True)
    return ModbusServerContext(slaves={1: store}, single=False)


async def serve():
    loop = asyncio.get_running_loop()
    server = ModbusTcpServer(server_context(), address=("127.0.0.1", 0))
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    port = server.server.sockets[0].getsockname()[1]
    print(f"ready {port}", flush=True)

    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.add_reader(sys.stdin.fileno(), lambda: sys.stdin.readline() or stop.set())
    await stop.wait()
    await server.shutdown()
    task.cancel()


if __name__ == "__main__":
    logging.basicConfig(level=logging.CRITICAL)
    asyncio.run(serve())
