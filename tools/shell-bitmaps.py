#!/usr/bin/env python3
"""Draws the shell's splash picture (bitmap 1200): a night sky with an orbit and the product name.

Run from the repository root: tools/shell-bitmaps.py. The PNG is committed; rerun after changing it.
"""
import math
import random
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
W, H = 400, 240

# 5 x 7 capital letters and digits of the name and version line.
FONT = {
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10101", "10011", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "e": ["00000", "00000", "01110", "10001", "11111", "10000", "01110"],
    "r": ["00000", "00000", "10110", "11001", "10000", "10000", "10000"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    " ": ["00000"] * 7,
}


def write_png(path, pixels):
    rows = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png)


def blend(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def main():
    top, bottom = (6, 10, 40), (24, 44, 96)
    px = [[blend(top, bottom, y / (H - 1)) for _ in range(W)] for y in range(H)]
    rnd = random.Random(1200)
    for _ in range(260):
        x, y = rnd.randrange(W), rnd.randrange(H)
        b = rnd.choice([90, 120, 160, 200, 255])
        px[y][x] = blend(px[y][x], (255, 255, 240), b / 255)
    # an orbit around a small planet, right of centre
    cx, cy, rx, ry = 300, 70, 70, 22
    for i in range(2000):
        a = 2 * math.pi * i / 2000
        x, y = int(cx + rx * math.cos(a)), int(cy + ry * math.sin(a) - 8 * math.cos(a))
        if 0 <= x < W and 0 <= y < H and not (math.sin(a) < 0 and abs(x - cx) < 16):
            px[y][x] = blend(px[y][x], (255, 200, 90), 0.8)
    for y in range(cy - 16, cy + 17):
        for x in range(cx - 16, cx + 17):
            d = math.hypot(x - cx, y - cy)
            if d <= 16:
                px[y][x] = blend((240, 170, 70), (120, 60, 20), d / 16)

    def text(s, x0, y0, scale, colour):
        for n, ch in enumerate(s):
            glyph = FONT[ch]
            for gy, line in enumerate(glyph):
                for gx, bit in enumerate(line):
                    if bit == "1":
                        for dy in range(scale):
                            for dx in range(scale):
                                x, y = x0 + n * 6 * scale + gx * scale + dx, y0 + gy * scale + dy
                                px[y][x] = colour

    text("ORBIVANE", 40, 130, 6, (236, 240, 255))
    text("Ver.1.3", 44, 190, 3, (170, 190, 235))
    write_png(ROOT / "src/skydeck/shell/res/bitmaps/1200.png", px)


if __name__ == "__main__":
    main()
