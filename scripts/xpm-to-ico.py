#!/usr/bin/env python3
"""Writes a Windows icon file (.ico) from one of our XPM drawings.

  xpm-to-ico.py INPUT.xpm OUTPUT.ico

The icon holds the drawing once, at its own size, as a 32-bit image with
an alpha channel and the 1-bit mask that older readers want. Only what our
drawings use is read: one character per pixel, colours as #RRGGBB or None.
"""
import re
import struct
import sys


def read_xpm(path):
    with open(path, encoding="ascii") as source:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', source.read())
    width, height, colours, chars = (int(v) for v in strings[0].split()[:4])
    if chars != 1:
        raise SystemExit(f"{path}: only one character per pixel is read")
    palette = {}
    for line in strings[1:1 + colours]:
        key, rest = line[0], line[1:].split()
        value = rest[rest.index("c") + 1]
        if value.lower() == "none":
            palette[key] = None
        elif value.startswith("#") and len(value) == 7:
            palette[key] = tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
        else:
            raise SystemExit(f"{path}: colour {value!r} is not #RRGGBB or None")
    rows = strings[1 + colours:1 + colours + height]
    if len(rows) != height or any(len(row) != width for row in rows):
        raise SystemExit(f"{path}: the pixel rows do not match {width} x {height}")
    return width, height, [[palette[c] for c in row] for row in rows]


def icon_image(width, height, pixels):
    # The height counts the colour image and the mask together; rows go
    # bottom-up.
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(pixels):
        for pixel in row:
            colour += bytes((0, 0, 0, 0)) if pixel is None else bytes((pixel[2], pixel[1], pixel[0], 255))
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel is None:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + bytes(colour) + bytes(mask)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    width, height, pixels = read_xpm(sys.argv[1])
    image = icon_image(width, height, pixels)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16)
    with open(sys.argv[2], "wb") as target:
        target.write(directory + entry + image)


if __name__ == "__main__":
    main()
