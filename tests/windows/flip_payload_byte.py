#!/usr/bin/env python3
"""Flips one byte of the "ARCHIVE" resource (type "FILE") of a Windows
program in place: at a fraction of the payload (0 for the first byte, 1 for
the last), read from the program's own resource tree.

usage: flip_payload_byte.py PROGRAM FRACTION
"""
import sys

from file_blocks import file_block


def main():
    path, fraction = sys.argv[1], float(sys.argv[2])
    data = bytearray(open(path, "rb").read())
    offset, size = file_block(data, "ARCHIVE")
    data[offset + min(size - 1, int(size * fraction))] ^= 0x20
    open(path, "wb").write(data)


main()
