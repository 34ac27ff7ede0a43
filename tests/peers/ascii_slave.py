#!/usr/bin/python3
"""Modbus ASCII slave (pymodbus) for cross-checking our ASCII framing.

pymodbus serves slave 1 on one pseudo-terminal; a second pseudo-terminal, whose client side is
published as <COM folder>/COM<n>, is joined to it byte for byte. Prints "ready COM<n> <device>"
once serving and stops at end of input, on SIGTERM, or after --lifetime seconds.

Data (0-based wire addresses): holding registers 0..99 hold 1000 + address, input registers
0..9 hold 2000 + address, coils 0..31 are set where address % 3 == 0, discrete inputs 0..31
where address is odd. Anything else answers exception 2.
"""

import argparse
import asyncio
import logging
import os
import signal
import sys
import tty

# The check shared by the peer scripts: it names a missing Debian package.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pymodbus_peer  # noqa: E402

pymodbus_peer.require()

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server import StartAsyncSerialServer
from pymodbus.transaction import ModbusAsciiFramer


def com_port_dir():
    configured = os.environ.get("KELMORA_COM_DIR")
    if configured:
        return configured
    config = os.environ.get("XDG_CONFIG_HOME") or os.path.expanduser("~/.config")
    return os.path.join(config, "kelmora", "ports")


def open_raw_pty():
    """A pseudo-terminal pair in raw mode: (master fd, client fd kept open, client path)."""
    master, client = os.openpty()
    tty.setraw(client)
    return master, client, os.ttyname(client)


def server_context():
    store = ModbusSlaveContext(
        hr=ModbusSequentialDataBlock(0, [1000 + a for a in range(100)]),
        ir=ModbusSequentialDataBlock(0, [2000 + a for a in range(10)]),
        co=ModbusSequentialDataBlock(0, [a % 3 == 0 for a in range(32)]),
        di=ModbusSequentialDataBlock(0, [a % 2 == 1 for a in range(32)]),
        zero_mode=True)
    return ModbusServerContext(slaves={1: store}, single=False)


def join(loop, source, target):
    """Copies every byte that arrives on `source` to `target`."""
    def forward():
        try:
            data = os.read(source, 4096)
        except OSError:
            return
        if data:
            os.write(target, data)
    loop.add_reader(source, forward)


async def serve(port, lifetime):
    loop = asyncio.get_running_loop()
    slave_master, _slave_client, slave_path = open_raw_pty()
    line_master, _line_client, line_path = open_raw_pty()

    server = await StartAsyncSerialServer(
        context=server_context(), framer=ModbusAsciiFramer, port=slave_path,
        baudrate=19200, defer_start=True)
    await server.start()
    join(loop, line_master, slave_master)
    join(loop, slave_master, line_master)

    folder = com_port_dir()
    os.makedirs(folder, mode=0o700, exist_ok=True)
    name = f"COM{port}"
    link = os.path.join(folder, name)
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(line_path, link)

    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.add_signal_handler(signal.SIGINT, stop.set)

    def on_input():
        if not os.read(sys.stdin.fileno(), 4096):
            stop.set()
    loop.add_reader(sys.stdin.fileno(), on_input)

    print(f"ready {name} {line_path}", flush=True)
    try:
        await asyncio.wait_for(stop.wait(), timeout=lifetime)
    except asyncio.TimeoutError:
        pass
    finally:
        if os.path.islink(link) and os.readlink(link) == line_path:
            os.unlink(link)
        await server.shutdown()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=1, choices=range(1, 10))
    parser.add_argument("--lifetime", type=float, default=300.0,
                        help="seconds after which the slave stops by itself")
    args = parser.parse_args()
    # pymodbus reports its own shutdown as an error; only real failures should show.
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
    asyncio.run(serve(args.port, args.lifetime))


if __name__ == "__main__":
    main()
