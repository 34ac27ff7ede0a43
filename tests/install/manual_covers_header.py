#!/usr/bin/python3
"""The brennix(3) manual names every call, structure and constant that brennix.h declares.

usage: manual_covers_header.py HEADER MANUAL
"""
import re
import sys


def declared(header):
    calls = re.findall(r"BRENNIX_EXPORT\s+[\w\s\*]+?\b(\w+)\s*\(", header)
    structures = re.findall(r"typedef\s+struct\s+(\w+)", header)
    types = re.findall(r"typedef\s+\w+\s+(\w+)\s*;", header)
    constants = re.findall(r"\b(MB_[A-Z0-9_]+)\b\s*=?", header)
    return sorted(set(calls + structures + types + constants))


def main():
    header_path, manual_path = sys.argv[1:3]
    with open(header_path, encoding="utf-8") as f:
        header = f.read()
    with open(manual_path, encoding="utf-8") as f:
        manual = f.read().replace("\\-", "-")
    names = declared(header)
    if len(names) < 40:
        print(f"only {len(names)} names found in {header_path}: the pattern is wrong")
        return 1
    missing = [name for name in names if not re.search(r"\b" + re.escape(name) + r"\b", manual)]
    for name in missing:
        print(f"{manual_path} does not mention {name}, declared in {header_path}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
