"""The blocks of a Windows program's "FILE" resources, read from its own
resource tree: where each one lies in the file and how long it is."""
import struct


def _name_at(data, rsrc_file, offset):
    length = struct.unpack_from("<H", data, rsrc_file + offset)[0]
    return data[rsrc_file + offset + 2: rsrc_file + offset + 2 + 2 * length].decode("utf-16-le")


def _entries(data, rsrc_file, directory):
    named, numbered = struct.unpack_from("<HH", data, rsrc_file + directory + 12)
    for i in range(named + numbered):
        name, target = struct.unpack_from("<II", data, rsrc_file + directory + 16 + 8 * i)
        key = _name_at(data, rsrc_file, name & 0x7FFFFFFF) if name & 0x80000000 else name
        yield key, target


def file_block(data, wanted):
    """(offset in the file, size) of the FILE resource named `wanted`;
    SystemExit when the program has none."""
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
    for kind, kind_dir in _entries(data, rsrc_file, 0):
        if kind != "FILE":
            continue
        for name, name_dir in _entries(data, rsrc_file, kind_dir & 0x7FFFFFFF):
            if name != wanted:
                continue
            _, language = next(_entries(data, rsrc_file, name_dir & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", data, rsrc_file + language)
            return file_offset(rva), size
    raise SystemExit(f"no {wanted} resource")
