#!/usr/bin/env python3
"""Draws the pictures of the dialogs' small picture buttons as 16 x 16 PNG files with a transparent ground.

Run from the repository root: tools/button-bitmaps.py. The PNGs are committed; rerun after changing a picture.
"""
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SIZE = 16
INK = (0, 0, 0, 255)
CLEAR = (0, 0, 0, 0)


def write_png(path, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(b"\0" + bytes(c for x in range(SIZE) for c in pixel(x, y)) for y in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png)


def up_arrow(x, y):
    """A block arrow pointing up: a triangle head on rows 2-8 over a stem on rows 9-13."""
    if 2 <= y <= 8 and abs(x - 7.5) <= y - 1.5:
        return INK
    if 9 <= y <= 13 and 6 <= x <= 9:
        return INK
    return CLEAR


def down_arrow(x, y):
    return up_arrow(x, SIZE - 1 - y)


def right_arrow(x, y):
    return up_arrow(y, SIZE - 1 - x)


def main():
    write_png(ROOT / "src/headerdlg/res/bitmaps/EDITHEADERUP.png", up_arrow)
    write_png(ROOT / "src/headerdlg/res/bitmaps/EDITHEADERDOWN.png", down_arrow)
    write_png(ROOT / "src/batchdlg/res/bitmaps/11266.png", right_arrow)


if __name__ == "__main__":
    main()
