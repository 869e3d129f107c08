#!/usr/bin/env python3
"""Flips one byte of the "ARCHIVE" resource (type "FILE") of a Windows
program in place: at a fraction of the payload (0 for the first byte, 1 for
the last), read from the program's own resource tree.

usage: flip_payload_byte.py PROGRAM FRACTION
"""
import struct
import sys


def name_at(data, rsrc_file, offset):
    length = struct.unpack_from("<H", data, rsrc_file + offset)[0]
    return data[rsrc_file + offset + 2: rsrc_file + offset + 2 + 2 * length].decode("utf-16-le")


def entries(data, rsrc_file, directory):
    named, numbered = struct.unpack_from("<HH", data, rsrc_file + directory + 12)
    for i in range(named + numbered):
        name, target = struct.unpack_from("<II", data, rsrc_file + directory + 16 + 8 * i)
        key = name_at(data, rsrc_file, name & 0x7FFFFFFF) if name & 0x80000000 else name
        yield key, target


def main():
    path, fraction = sys.argv[1], float(sys.argv[2])
    data = bytearray(open(path, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (112 if magic == 0x20B else 96)
    rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = pe + 24 + optional_size

    def file_offset(rva):
        for i in range(sections):
            virtual_size, virtual, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            if virtual <= rva < virtual + max(virtual_size, raw_size):
                return raw + rva - virtual
        raise SystemExit("RVA outside every section")

    rsrc_file = file_offset(rsrc_rva)
    for kind, kind_dir in entries(data, rsrc_file, 0):
        if kind != "FILE":
            continue
        for name, name_dir in entries(data, rsrc_file, kind_dir & 0x7FFFFFFF):
            if name != "ARCHIVE":
                continue
            _, language = next(entries(data, rsrc_file, name_dir & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", data, rsrc_file + language)
            at = file_offset(rva) + min(size - 1, int(size * fraction))
            data[at] ^= 0x20
            open(path, "wb").write(data)
            return
    raise SystemExit("no ARCHIVE resource")


main()
