#!/usr/bin/env python3
"""Writes ZIP archives for the reader's tests.

  make_python_archives.py zipfile SOURCE_DIR OUT_DIR
      stored.zip, deflated.zip and zip64.zip (force_zip64) of the tree, made
      by Python's zipfile module.
  make_python_archives.py handmade OUT_DIR
      archives written record by record, for what zipfile never writes:
      data descriptors with and without signature, ZIP64 descriptors and
      central records, code page 437 names and Unicode Path fields.
  make_python_archives.py many COUNT OUT_FILE
      COUNT small entries; each entry's data is its own name.
  make_python_archives.py others OUT_DIR
      archives as other tools write them, by zipfile with the attributes
      set by hand: directories marked only by their trailing "/", the
      "version made by" of other systems, attributes of 0, duplicate names,
      directory entries after their files, "./" prefixes, comments, empty
      archives, and data in front of the archive.
  make_python_archives.py refused OUT_DIR
      one archive for each kind of entry that the stub refuses or would
      rename; each file is named after the kind.
  make_python_archives.py windows OUT_DIR
      the same for names that only Windows cannot hold as written, and for
      pairs of names that are one name on Windows.
"""
import io
import os
import stat
import struct
import sys
import warnings
import zipfile
import zlib


def add_tree(archive, source, compression, force_zip64=False):
    for root, dirs, files in os.walk(source):
        dirs.sort()
        for name in sorted(dirs) + sorted(files):
            path = os.path.join(root, name)
            arcname = os.path.relpath(path, source)
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                info = zipfile.ZipInfo.from_file(path, arcname)
                info.external_attr = st.st_mode << 16
                archive.writestr(info, os.readlink(path), compress_type=compression)
            elif stat.S_ISDIR(st.st_mode):
                archive.write(path, arcname)
            else:
                info = zipfile.ZipInfo.from_file(path, arcname)
                info.compress_type = compression
                with open(path, "rb") as f, archive.open(info, "w", force_zip64=force_zip64) as out:
                    out.write(f.read())


def make_zipfile_archives(source, out_dir):
    for name, compression, force in (("stored.zip", zipfile.ZIP_STORED, False),
                                     ("deflated.zip", zipfile.ZIP_DEFLATED, False),
                                     ("zip64.zip", zipfile.ZIP_DEFLATED, True)):
        with zipfile.ZipFile(os.path.join(out_dir, name), "w") as archive:
            add_tree(archive, source, compression, force)


UNIX = 3
DOS_TIME = (10 << 11) | (30 << 5) | (12 // 2)     # 10:30:12
DOS_DATE = ((2021 - 1980) << 9) | (6 << 5) | 15   # 2021-06-15


def write_archive(path, entries, zip64=False):
    """entries: dicts with name (bytes), data, and optionally method, flags,
    descriptor ("sig", "nosig", "sig64"), extra, external, made_by, and
    claimed_size and claimed_crc (the central record's uncompressed size
    and CRC-32, when they are to differ from the data's)."""
    out = bytearray()
    central = bytearray()
    for e in entries:
        data = e["data"]
        method = e.get("method", 8)
        if method == 8:
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
            payload = c.compress(data) + c.flush()
        else:
            payload = data
        crc = zlib.crc32(data)
        descriptor = e.get("descriptor")
        flags = e.get("flags", 0) | (0x08 if descriptor else 0)
        extra = e.get("extra", b"")
        offset = len(out)
        if descriptor:
            local_crc, local_csize, local_usize = 0, 0, 0
        else:
            local_crc, local_csize, local_usize = crc, len(payload), len(data)
        local_extra = extra
        if zip64 and not descriptor:
            local_extra = struct.pack("<HHQQ", 1, 16, len(data), len(payload)) + extra
            local_csize = local_usize = 0xFFFFFFFF
        out += struct.pack("<IHHHHHIIIHH", 0x04034b50, 45 if zip64 else 20, flags, method,
                           DOS_TIME, DOS_DATE, local_crc, local_csize, local_usize,
                           len(e["name"]), len(local_extra))
        out += e["name"] + local_extra + payload
        if descriptor == "sig":
            out += struct.pack("<IIII", 0x08074b50, crc, len(payload), len(data))
        elif descriptor == "nosig":
            out += struct.pack("<III", crc, len(payload), len(data))
        elif descriptor == "sig64":
            out += struct.pack("<IIQQ", 0x08074b50, crc, len(payload), len(data))
        central_extra = extra
        csize, usize, coffset = len(payload), len(data), offset
        if zip64:
            central_extra = struct.pack("<HHQQQ", 1, 24, len(data), len(payload), offset) + extra
            csize = usize = coffset = 0xFFFFFFFF
        usize = e.get("claimed_size", usize)
        crc = e.get("claimed_crc", crc)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, e.get("made_by", (UNIX << 8) | 30),
                               45 if zip64 else 20, flags, method, DOS_TIME, DOS_DATE, crc, csize,
                               usize, len(e["name"]), len(central_extra), 0, 0, 0,
                               e.get("external", 0o100644 << 16), coffset)
        central += e["name"] + central_extra
    directory_offset = len(out)
    out += central
    count = len(entries)
    if zip64:
        record = len(out)
        out += struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, count, count,
                           len(central), directory_offset)
        out += struct.pack("<IIQI", 0x07064b50, 0, record, 1)
        out += struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 0xFFFF, 0xFFFF,
                           0xFFFFFFFF, 0xFFFFFFFF, 0)
    else:
        out += struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, count, count, len(central),
                           directory_offset, 0)
    with open(path, "wb") as f:
        f.write(out)


def unicode_path(stored_name, utf8_name, crc=None):
    crc = zlib.crc32(stored_name) if crc is None else crc
    body = struct.pack("<BI", 1, crc) + utf8_name.encode("utf-8")
    return struct.pack("<HH", 0x7075, len(body)) + body


def make_handmade(out_dir):
    text = b"The quick brown fox jumps over the lazy dog.\n" * 200
    write_archive(os.path.join(out_dir, "descriptors.zip"), [
        {"name": b"signed.txt", "data": text, "descriptor": "sig"},
        {"name": b"unsigned.txt", "data": text[:1000], "descriptor": "nosig"},
        {"name": b"stored-signed.bin", "data": bytes(range(256)), "method": 0, "descriptor": "sig"},
        {"name": b"empty.txt", "data": b"", "descriptor": "nosig"},
    ])
    write_archive(os.path.join(out_dir, "zip64-records.zip"), [
        {"name": b"plain64.txt", "data": text},
        {"name": b"descriptor64.txt", "data": text[:777], "descriptor": "sig64"},
    ], zip64=True)
    # Entry 0: stored "a.txt", local header at 0, data at 35.
    # Entry 1: deflated "b.txt" with a signed descriptor, local header at 55.
    write_archive(os.path.join(out_dir, "corruptible.zip"), [
        {"name": b"a.txt", "data": b"hello corrupt world\n", "method": 0},
        {"name": b"b.txt", "data": text, "descriptor": "sig"},
    ])
    cp437 = "Grüße.txt".encode("cp437")
    dos = (0 << 8) | 20
    write_archive(os.path.join(out_dir, "names.zip"), [
        {"name": cp437, "data": b"cp437\n", "made_by": dos, "external": 0x20},
        {"name": b"dir\\sub\\back.txt", "data": b"backslash\n", "made_by": dos, "external": 0x20},
        {"name": "naïve.txt".encode("utf-8"), "data": b"utf8\n", "flags": 0x800},
        {"name": b"stored-name.txt", "data": b"unicode path\n",
         "extra": unicode_path(b"stored-name.txt", "Ångström.txt")},
        {"name": cp437, "data": b"stale unicode path\n", "made_by": dos, "external": 0x21,
         "extra": unicode_path(b"other", "wrong.txt")},
        {"name": b"folder/", "data": b"", "method": 0, "made_by": dos, "external": 0x10},
        {"name": b"slash-only/", "data": b"", "method": 0, "made_by": dos, "external": 0x20},
        # Made on Unix without the flag: UTF-8 when valid, else code page 437.
        {"name": "café-utf8.txt".encode("utf-8"), "data": b"unix utf8\n"},
        {"name": b"caf\x82-cp437.txt", "data": b"unix cp437\n"},
    ])


def make_many(count, path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as archive:
        for i in range(count):
            name = "d%03d/f%06d" % (i // 1000, i)
            archive.writestr(name, name)


FAT, NTFS, VFAT, MACOS = 0, 11, 14, 19


def add_entry(archive, name, data=b"", host=UNIX, external=0, compression=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, (2021, 6, 15, 10, 30, 12))
    info.compress_type = compression
    archive.writestr(info, data)
    # zipfile fills in attributes of its own when it writes the local
    # header; the central record, written at close, takes these.
    info.create_system = host
    info.external_attr = external


def zip_bytes(entries, comment=b""):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for entry in entries:
            add_entry(archive, *entry)
        archive.comment = comment
    return buffer.getvalue()


def make_others(out_dir):
    def write(name, data):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)

    # As Java's archive writer makes them: MS-DOS host, attributes 0, the
    # folders marked only by their trailing "/".
    java = [("META-INF/", b"", FAT, 0, zipfile.ZIP_STORED),
            ("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\r\n", FAT),
            ("javax/annotation/", b"", FAT, 0),
            ("javax/annotation/Nonnull.class", bytes(range(256)) * 4, FAT)]
    write("java.zip", zip_bytes(java))
    # Entry i of hosts.zip: made by, external attributes.
    write("hosts.zip", zip_bytes([
        ("unix-0.txt", b"u", UNIX, 0),
        ("unix-0755.txt", b"u", UNIX, 0o100755 << 16),
        ("unix-folder-0/", b"", UNIX, 0),
        ("unix-folder-mode-of-a-file/", b"", UNIX, 0o100640 << 16),
        ("fat-0.txt", b"f", FAT, 0),
        ("fat-readonly.txt", b"f", FAT, 0x01),
        ("fat-agreeing-unix-mode.txt", b"f", FAT, (0o100600 << 16) | 0x20),
        ("fat-disagreeing-unix-mode.txt", b"f", FAT, 0o100755 << 16),
        ("fat-folder-unix-mode/", b"", FAT, (0o40700 << 16) | 0x10),
        ("ntfs.txt", b"n", NTFS, 0x20),
        ("ntfs-unix-mode.txt", b"n", NTFS, 0o100755 << 16),
        ("vfat-readonly.txt", b"v", VFAT, 0x21),
        ("macos.txt", b"m", MACOS, 0o100755 << 16),
        ("macos-link", b"macos.txt", MACOS, 0o120777 << 16),
        ("fat-folder-attribute", b"", FAT, 0x10),
    ]))
    # Directories after their files, a duplicate name (the later one wins
    # when it overwrites), "./" prefixes, a comment.
    layout = [("late/inner.txt", b"inner", FAT, 0),
              ("late/", b"", FAT, 0),
              ("dup.txt", b"first", UNIX, 0o100644 << 16),
              ("./dot/file.txt", b"dot", UNIX, 0o100644 << 16),
              ("dup.txt", b"second", UNIX, 0o100644 << 16)]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # zipfile warns of the duplicate name
        write("layout.zip", zip_bytes(layout, b"An archive comment."))
    write("empty.zip", zip_bytes([], b"Nothing in here."))
    # Appended to a program without adjusting the offsets, as a
    # self-extracting archive of another tool may be; and the same with
    # ZIP64 end records.
    stub = b"MZ" + bytes(range(256)) * 8
    write("prefixed.zip", stub + zip_bytes(java))
    prefixed64 = os.path.join(out_dir, "prefixed64.zip")
    write_archive(prefixed64, [{"name": b"sub/", "data": b"", "method": 0, "external": 0},
                               {"name": b"sub/file.txt", "data": b"zip64 behind a program\n"}], zip64=True)
    with open(prefixed64, "rb") as f:
        body = f.read()
    write("prefixed64.zip", stub + body)


def fine_and(out_dir):
    """A writer of NAME.zip in out_dir: "fine.txt", then the entries given."""
    def write(name, entries):
        write_archive(os.path.join(out_dir, name + ".zip"),
                      [{"name": b"fine.txt", "data": b"fine\n"}] + entries)
    return write


def make_refused(out_dir):
    write = fine_and(out_dir)
    write("DrivePrefix", [{"name": b"x:b.txt", "data": b"b\n"}])
    write("AbsoluteName", [{"name": b"/etc/b.txt", "data": b"b\n"}])
    write("Backslash", [{"name": b"dir\\b.txt", "data": b"b\n", "made_by": 20, "external": 0x20}])
    write("NulByte", [{"name": b"b.txt\0.sh", "data": b"b\n"}])
    write("DotDotSegment", [{"name": b"sub/../../b.txt", "data": b"b\n"}])
    write("NoName", [{"name": b".", "data": b"b\n"}])
    write("DirectoryWithData", [{"name": b"folder/", "data": b"hidden\n", "external": 0}])
    write("Encrypted", [{"name": b"secret.txt", "data": b"b\n", "flags": 0x01}])
    write("Bzip2", [{"name": b"packed.bz2", "data": b"BZh91AY&SY", "method": 12}])
    write("AbsoluteLink", [{"name": b"link", "data": b"/etc/passwd", "method": 0, "external": 0o120777 << 16}])
    write("ClimbingLink", [{"name": b"sub/link", "data": b"../../x", "method": 0,
                            "external": 0o120777 << 16}])
    write("NulInLink", [{"name": b"x/", "data": b"", "method": 0, "external": 0o40755 << 16 | 0x10},
                        {"name": b"link", "data": b"x/..\0/y", "method": 0, "external": 0o120777 << 16}])
    write("SizesDisagree", [{"name": b"big.txt", "data": b"small\n", "claimed_size": 1 << 20}])
    write("BadCrc", [{"name": b"crc.txt", "data": b"crc\n", "descriptor": "sig", "claimed_crc": 1234}])
    write("SamePathTwice", [{"name": b"./fine.txt", "data": b"other\n"}])
    write("FileWhereAFolderIsNeeded", [{"name": b"fine.txt/inner.txt", "data": b"inner\n"}])


def make_windows_refused(out_dir):
    write = fine_and(out_dir)
    write("DeviceName", [{"name": b"sub/Aux.txt", "data": b"b\n"}])
    write("TrailingDot", [{"name": b"trail.", "data": b"b\n"}])
    write("Stream", [{"name": b"fine.txt:ads", "data": b"b\n"}])
    write("Wildcard", [{"name": b"what?.txt", "data": b"b\n"}])
    write("ControlCharacter", [{"name": b"tab\there", "data": b"b\n"}])
    write("CasePair", [{"name": b"FINE.TXT", "data": b"b\n"}])
    write("FolderCasePair", [{"name": b"Docs/a.txt", "data": b"a\n"}, {"name": b"docs/b.txt", "data": b"b\n"}])
    write("NonAsciiCasePair", [{"name": "\u00e9t\u00e9.txt".encode(), "data": b"a\n", "flags": 0x800},
                               {"name": "\u00c9T\u00c9.txt".encode(), "data": b"b\n", "flags": 0x800}])


def main():
    command = sys.argv[1]
    if command == "zipfile":
        make_zipfile_archives(sys.argv[2], sys.argv[3])
    elif command == "handmade":
        make_handmade(sys.argv[2])
    elif command == "others":
        make_others(sys.argv[2])
    elif command == "refused":
        make_refused(sys.argv[2])
    elif command == "windows":
        make_windows_refused(sys.argv[2])
    elif command == "many":
        make_many(int(sys.argv[2]), sys.argv[3])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
