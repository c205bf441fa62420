#!/usr/bin/python3
"""Tells what a picture file holds, read with Python's own zlib and struct only, apart from
the window layer's Qt: its format, width, height and number of distinct colours, as
"PNG 640 480 colours 7". PNG (8-bit RGB or RGBA, not interlaced) and BMP (24 or 32 bits,
uncompressed); anything else prints "unknown". With a box (left top right bottom) it also
prints the box's colours, and with the word "digest" after the box, the MD5 of the box's
pixels row by row, so that two pictures can be compared in a region."""
import hashlib
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def inside(box, x, y):
    return box is None or (box[0] <= x < box[2] and box[1] <= y < box[3])


def png_facts(data, box):
    at, idat, header = 8, b"", None
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace:
        return None
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    colours, previous, pixels = set(), bytearray(stride), hashlib.md5()
    for row in range(height):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 2:
            line = bytearray((v + u) & 255 for v, u in zip(line, previous))
        elif kind != 0:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                up = previous[i]
                if kind == 1:
                    line[i] = (line[i] + left) & 255
                elif kind == 3:
                    line[i] = (line[i] + (left + up) // 2) & 255
                else:
                    corner = previous[i - channels] if i >= channels else 0
                    line[i] = (line[i] + paeth(left, up, corner)) & 255
        for x in range(width):
            if inside(box, x, row):
                colours.add(bytes(line[x * channels:x * channels + 3]))
                pixels.update(bytes(line[x * channels:x * channels + 3]))
        previous = line
    return "PNG", width, height, colours, pixels.hexdigest()


def bmp_facts(data, box):
    offset, = struct.unpack("<I", data[10:14])
    width, height, _, bits, compression = struct.unpack("<iiHHI", data[18:34])
    if bits not in (24, 32) or compression not in (0, 3):
        return None
    size = bits // 8
    stride = (width * size + 3) // 4 * 4
    colours, rows = set(), {}
    for row in range(abs(height)):
        line = data[offset + row * stride:offset + row * stride + width * size]
        # Rows are stored from the bottom up unless the height is negative.
        y = abs(height) - 1 - row if height > 0 else row
        for x in range(width):
            if inside(box, x, y):
                colours.add(bytes(reversed(line[x * size:x * size + 3])))
                rows.setdefault(y, bytearray()).extend(reversed(line[x * size:x * size + 3]))
    pixels = hashlib.md5()
    for y in sorted(rows):
        pixels.update(rows[y])
    return "BMP", width, abs(height), colours, pixels.hexdigest()


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    box = tuple(int(v) for v in sys.argv[2:6]) if len(sys.argv) >= 6 else None
    facts = None
    if data.startswith(b"\x89PNG\r\n\x1a\n"):
        facts = png_facts(data, box)
    elif data.startswith(b"BM"):
        facts = bmp_facts(data, box)
    if facts is None:
        print("unknown")
        return
    kind, width, height, colours, digest = facts
    print("%s %d %d colours %d" % (kind, width, height, len(colours)))
    if box is not None:
        print(" ".join(sorted("#" + c.hex().upper() for c in colours)))
        if len(sys.argv) >= 7 and sys.argv[6] == "digest":
            print("digest " + digest)


main()
