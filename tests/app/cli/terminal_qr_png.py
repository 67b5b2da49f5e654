#!/usr/bin/env python3
"""Draws what `velmora-inspector --qr` printed on a terminal as a PNG, so
that a QR reader (zbarimg) can check the terminal's drawing: half blocks
(U+2580, U+2584, U+2588) are the terminal's light foreground on its dark
background, a character a module wide and two high; in ASCII, "##" is a
dark module on light paper, a row to a line. zlib only, no imaging library.

  terminal_qr_png.py OUT.png < drawing.txt
"""
import struct
import sys
import zlib

SCALE = 4  # pixels a module
UPPER, LOWER, FULL = "\u2580", "\u2584", "\u2588"


def modules(text):
    """Rows of booleans, true for a dark module."""
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if any(c in line for line in lines for c in (UPPER, LOWER, FULL)):
        rows = []
        for line in lines:
            rows.append([c not in (UPPER, FULL) for c in line])
            rows.append([c not in (LOWER, FULL) for c in line])
        return rows
    return [[line[i:i + 2] == "##" for i in range(0, len(line), 2)] for line in lines]


def png(rows):
    width = max(len(row) for row in rows) * SCALE
    raw = bytearray()
    for row in rows:
        pixels = bytearray()
        for dark in row:
            pixels += bytes([0 if dark else 255]) * SCALE
        pixels += bytes([0]) * (width - len(pixels))  # the terminal's background
        raw += (b"\0" + bytes(pixels)) * SCALE

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, len(rows) * SCALE, 8, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    text = sys.stdin.buffer.read().decode("utf-8")
    rows = modules(text)
    if not rows:
        sys.exit("terminal_qr_png.py: no drawing on standard input")
    with open(sys.argv[1], "wb") as out:
        out.write(png(rows))


if __name__ == "__main__":
    main()
