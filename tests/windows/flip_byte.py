#!/usr/bin/env python3
"""Changes one bit of the byte at OFFSET in FILE, in place.

    flip_byte.py FILE OFFSET
"""
import sys


def flip(path, offset):
    with open(path, "r+b") as f:
        f.seek(offset)
        byte = f.read(1)
        if not byte:
            sys.exit(f"{path}: no byte at {offset}")
        f.seek(offset)
        f.write(bytes([byte[0] ^ 1]))


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: flip_byte.py FILE OFFSET")
    flip(argv[1], int(argv[2]))


if __name__ == "__main__":
    main(sys.argv)
