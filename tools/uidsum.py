#!/usr/bin/env python3
"""Writes the checksum line the program checks an interface file against before using it.

usage: uidsum.py <file.uid> <file.uid.sum>

The line is the file's size in bytes and its CRC-32 (the zlib polynomial, eight lower-case hex
digits), separated by one blank: "2187264 1a2b3c4d". A file damaged on disk or cut short then
fails the check at start-up instead of crashing the toolkit that reads it.
"""

import sys
import zlib


def checksum_line(data: bytes) -> str:
    return f"{len(data)} {zlib.crc32(data) & 0xFFFFFFFF:08x}\n"


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as source:
        data = source.read()
    with open(argv[2], "w", encoding="ascii") as target:
        target.write(checksum_line(data))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
