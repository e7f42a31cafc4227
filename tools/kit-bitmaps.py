#!/usr/bin/env python3
"""Draws the control kit's bitmaps (digit strips, toggle faces, chart mark sheets) as PNG files.

Run from the repository root: tools/kit-bitmaps.py. The PNGs are committed; rerun after changing a picture.
"""
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b)."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png)


# 5 x 9 glyphs placed at (1, 2) of each 7 x 13 cell.
GLYPHS = {
    "0": ["01110", "10001", "10011", "10101", "10101", "11001", "10001", "10001", "01110"],
    "1": ["00100", "01100", "10100", "00100", "00100", "00100", "00100", "00100", "11111"],
    "2": ["01110", "10001", "00001", "00001", "00010", "00100", "01000", "10000", "11111"],
    "3": ["01110", "10001", "00001", "00001", "00110", "00001", "00001", "10001", "01110"],
    "4": ["00010", "00110", "01010", "10010", "10010", "11111", "00010", "00010", "00010"],
    "5": ["11111", "10000", "10000", "11110", "00001", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00010", "00100", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "10001", "01110", "10001", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "10001", "01111", "00001", "00001", "00010", "01100"],
    "/": ["00001", "00001", "00010", "00010", "00100", "01000", "01000", "10000", "10000"],
    ":": ["00000", "00000", "01100", "01100", "00000", "00000", "01100", "01100", "00000"],
    ".": ["00000", "00000", "00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    "d": ["00001", "00001", "00001", "01111", "10001", "10001", "10001", "10011", "01101"],
    "m": ["00000", "00000", "00000", "11010", "10101", "10101", "10101", "10101", "10101"],
    "s": ["00000", "00000", "00000", "01111", "10000", "01110", "00001", "00001", "11110"],
    "N": ["10001", "11001", "11001", "10101", "10101", "10011", "10011", "10001", "10001"],
    "E": ["11111", "10000", "10000", "10000", "11110", "10000", "10000", "10000", "11111"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "10101", "11011", "10001"],
    "S": ["01110", "10001", "10000", "10000", "01110", "00001", "00001", "10001", "01110"],
    "-": ["00000", "00000", "00000", "00000", "11111", "00000", "00000", "00000", "00000"],
    " ": ["00000"] * 9,
}
GREEN = (0, 255, 0)
NORMAL_BACK = (16, 16, 16)
HIGHLIGHT_BACK = (64, 64, 255)


def strip(chars, back):
    def pixel(x, y):
        ch = chars[x // 7]
        gx, gy = x % 7 - 1, y - 2
        if 0 <= gx < 5 and 0 <= gy < 9 and GLYPHS[ch][gy][gx] == "1":
            return GREEN
        return back
    return pixel


def digit_strips():
    out = ROOT / "src/widgets/res/bitmaps"
    digits, symbols = "0123456789", "/:.dmsNEWS- "
    write_png(out / "2003.png", 70, 13, strip(digits, NORMAL_BACK))
    write_png(out / "2004.png", 84, 13, strip(symbols, NORMAL_BACK))
    write_png(out / "2008.png", 84, 13, strip(symbols, HIGHLIGHT_BACK))
    write_png(out / "2009.png", 70, 13, strip(digits, HIGHLIGHT_BACK))


def toggle_faces():
    """A 24 x 24 lamp switch: U off, D on (pressed or checked), F off with focus, X disabled, S on with focus."""
    out = ROOT / "src/widgets/res/bitmaps"
    size = 24

    def face(lamp, sunken, focus, disabled):
        def pixel(x, y):
            light, dark = ((222, 222, 222), (16, 16, 16)) if not sunken else ((16, 16, 16), (222, 222, 222))
            if x == 0 or y == 0:
                return light
            if x == size - 1 or y == size - 1:
                return dark
            if focus and (x in (3, size - 4) or y in (3, size - 4)) and (x + y) % 2 == 0:
                return (51, 220, 51)
            dx, dy = x - size / 2 + 0.5, y - size / 2 + 0.5
            if dx * dx + dy * dy <= 30:
                if disabled:
                    return (110, 110, 110)
                return (60, 255, 60) if lamp else (20, 70, 20)
            return (100, 100, 100) if disabled else (72, 72, 72)
        return pixel

    for suffix, args in {"U": (False, False, False, False), "D": (True, True, False, False),
                         "F": (False, False, True, False), "X": (False, False, False, True),
                         "S": (True, True, True, False)}.items():
        write_png(out / f"VELLAMP{suffix}.png", size, size, face(*args))


def mark_sheets():
    """White marks on black: where the sheet is white the dialog's brush colour shows."""
    out = ROOT / "src/commondlg/res/bitmaps"
    white, black = (255, 255, 255), (0, 0, 0)

    def deep_sky(x, y):
        kind, size = x // 9, y // 9
        cx, cy = x % 9 - 4, y % 9 - 4
        r = (2, 3, 4)[size]
        d2 = cx * cx + cy * cy
        ring = r * r - r <= d2 <= r * r + r
        if kind == 0:  # planetary nebula: a ring with four spokes
            on = ring or (d2 > r * r and (cx == 0 or cy == 0))
        elif kind == 1:  # diffuse nebula: a square
            on = max(abs(cx), abs(cy)) == r
        elif kind == 2:  # open cluster: a dotted ring
            on = ring and (cx + cy) % 2 == 0
        elif kind == 3:  # globular cluster: a ring with a cross
            on = ring or (d2 <= r * r and (cx == 0 or cy == 0))
        elif kind == 4:  # galaxy: a flat ellipse
            e = (cx * cx) / (r * r) + (cy * cy) / max(1, (r // 2) ** 2)
            on = 0.6 <= e <= 1.4
        else:  # compound and supernova remnant: a diamond
            on = abs(cx) + abs(cy) == r
        return white if on else black

    write_png(out / "24005.png", 54, 27, deep_sky)

    def radiant(x, y):
        cx, cy = x - 7, y - 7
        on = (cx == 0 or cy == 0 or abs(cx) == abs(cy)) and 2 <= max(abs(cx), abs(cy)) <= 7
        return white if on else black

    write_png(out / "24006.png", 15, 15, radiant)

    def click_mark(x, y):
        cx, cy = x - 8, y - 8
        d2 = cx * cx + cy * cy
        on = 30 <= d2 <= 42 or ((cx == 0 or cy == 0) and (d2 <= 4 or d2 >= 49))
        return white if on else black

    write_png(out / "24007.png", 17, 17, click_mark)

    def telescope_mark(x, y):
        cx, cy = x - 8, y - 8
        on = (max(abs(cx), abs(cy)) == 6) or ((cx == 0 or cy == 0) and max(abs(cx), abs(cy)) <= 3)
        return white if on else black

    write_png(out / "24008.png", 17, 17, telescope_mark)


if __name__ == "__main__":
    digit_strips()
    toggle_faces()
    mark_sheets()
