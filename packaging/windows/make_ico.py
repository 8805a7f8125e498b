#!/usr/bin/env python3
"""Packs the application icon's PNG sizes into one Windows .ico file (PNG
entries, which Windows Vista and later read): make_ico.py OUT.ico IN.png...
Python standard library only."""

import struct
import sys
from pathlib import Path


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise SystemExit("not a PNG file")
    return struct.unpack(">II", data[16:24])


def main(argv):
    if len(argv) < 3:
        raise SystemExit("usage: make_ico.py OUT.ico IN.png...")
    images = [Path(p).read_bytes() for p in argv[2:]]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for data in images:
        width, height = png_size(data)
        if width > 256 or height > 256:
            raise SystemExit("an icon image is at most 256 pixels wide")
        # 0 stands for 256 in the one-byte size fields.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    Path(argv[1]).write_bytes(header + entries + b"".join(images))


if __name__ == "__main__":
    main(sys.argv)
