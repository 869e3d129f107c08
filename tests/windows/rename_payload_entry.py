#!/usr/bin/env python3
"""Writes a copy of a Windows archive with one entry's name changed in the
payload's ZIP headers (its local header and the central directory) into
another of the same length, and the payload's CRC-32 block (ARCHIVECRC)
made to match again, as someone crafting an archive past the packer would.

usage: rename_payload_entry.py PROGRAM OUTPUT NAME NEW-NAME
"""
import struct
import sys
import zlib

from file_blocks import file_block


def main():
    source, output = sys.argv[1], sys.argv[2]
    old, new = (name.encode() for name in sys.argv[3:5])
    if len(old) != len(new):
        raise SystemExit(f"{old!r} and {new!r} differ in length")
    data = bytearray(open(source, "rb").read())
    offset, size = file_block(data, "ARCHIVE")
    payload = bytes(data[offset:offset + size])
    count = payload.count(old)
    if count != 2:
        raise SystemExit(f"{old!r} found {count} times in the payload, not in the two headers alone")
    payload = payload.replace(old, new)
    data[offset:offset + size] = payload
    digest, digest_size = file_block(data, "ARCHIVECRC")
    if digest_size != 4:
        raise SystemExit(f"the ARCHIVECRC block holds {digest_size} bytes")
    struct.pack_into("<I", data, digest, zlib.crc32(payload))
    open(output, "wb").write(data)


main()
