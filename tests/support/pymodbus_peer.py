"""Imports the parts of pymodbus our peer scripts use, naming the Debian package that is missing.

Debian's python3-pymodbus only recommends the serial modules it imports at once, so an install
without recommends leaves them out. A peer that cannot start prints one line saying which
package to install (the tests show a peer's first line) and exits 1.
"""

import importlib
import sys

# Module -> the Debian package that ships it.
PACKAGES = {
    "pymodbus": "python3-pymodbus",
    "serial": "python3-serial",
    "serial_asyncio": "python3-serial-asyncio",
}


def require():
    for module, package in PACKAGES.items():
        try:
            importlib.import_module(module)
        except ImportError as error:
            print(f"missing Debian package {package} ({error})", flush=True)
            sys.exit(1)
