#!/usr/bin/env python3
"""Writes a Windows icon file (.ico) from one of our XPM drawings.

  xpm-to-ico.py INPUT.xpm OUTPUT.ico

The icon holds the drawing once, at its own size, with the 1-bit mask that
makes None transparent: as a 4-bit image on a palette of the drawing's
colours when they are at most 15 (index 0 is the black under the mask), so
that the icon is a quarter of the size, else as a 32-bit image with an
alpha channel. Only what our drawings use is read: one character per pixel,
colours as #RRGGBB or None.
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


def mask_rows(width, pixels):
    # 1 where the drawing is transparent; rows go bottom-up, each padded to
    # four bytes.
    stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray(stride)
        for x, pixel in enumerate(row):
            if pixel is None:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return bytes(mask)


def palette_image(width, height, pixels, colours):
    # The height counts the colour image and the mask together.
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = [(0, 0, 0)] + colours + [(0, 0, 0)] * (15 - len(colours))
    table = b"".join(bytes((blue, green, red, 0)) for red, green, blue in palette)
    index = {colour: i + 1 for i, colour in enumerate(colours)}
    stride = ((width * 4 + 31) // 32) * 4
    image = bytearray()
    for row in reversed(pixels):
        line = bytearray(stride)
        for x, pixel in enumerate(row):
            value = 0 if pixel is None else index[pixel]
            line[x // 2] |= value << (4 if x % 2 == 0 else 0)
        image += line
    return header + table + bytes(image) + mask_rows(width, pixels), 16, 4


def true_colour_image(width, height, pixels):
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(pixels):
        for pixel in row:
            colour += bytes((0, 0, 0, 0)) if pixel is None else bytes((pixel[2], pixel[1], pixel[0], 255))
    return header + bytes(colour) + mask_rows(width, pixels), 0, 32


def icon_image(width, height, pixels):
    """The image, and the colour count and bits per pixel its entry gives."""
    colours = sorted({pixel for row in pixels for pixel in row if pixel is not None})
    if len(colours) <= 15:
        return palette_image(width, height, pixels, colours)
    return true_colour_image(width, height, pixels)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    width, height, pixels = read_xpm(sys.argv[1])
    image, colour_count, bits = icon_image(width, height, pixels)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, colour_count, 0, 1, bits, len(image), 6 + 16)
    with open(sys.argv[2], "wb") as target:
        target.write(directory + entry + image)


if __name__ == "__main__":
    main()
