#!/usr/bin/env python3
# Draws the image views' mouse-tool cursors (32 x 32, white strokes with a black rim on transparency) into
# src/skydeck/imagewin/res/cursors/<id>.png and writes their hot spots to res/cursors.txt; the focus
# window's two picture cursors go the same way into src/camdlg/res.
# Run it again after changing a drawing; the pictures are kept in the repository.
import os
import struct
import zlib

SIZE = 32
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "src", "skydeck", "imagewin", "res")
OUT_CAMDLG = os.path.join(HERE, "..", "src", "camdlg", "res")


class Canvas:
    def __init__(self):
        self.ink = set()

    def dot(self, x, y):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.ink.add((x, y))

    def line(self, x0, y0, x1, y1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, l, t, r, b):
        self.line(l, t, r, t)
        self.line(r, t, r, b)
        self.line(r, b, l, b)
        self.line(l, b, l, t)

    def fill(self, l, t, r, b):
        for y in range(t, b + 1):
            for x in range(l, r + 1):
                self.dot(x, y)

    def circle(self, cx, cy, radius):
        x, y, err = radius, 0, 1 - radius
        while x >= y:
            for px, py in ((x, y), (y, x), (-y, x), (-x, y), (-x, -y), (-y, -x), (y, -x), (x, -y)):
                self.dot(cx + px, cy + py)
            y += 1
            if err < 0:
                err += 2 * y + 1
            else:
                x -= 1
                err += 2 * (y - x) + 1

    def crosshair(self, cx=10, cy=10, arm=9, gap=2):
        self.line(cx, cy - arm, cx, cy - gap)
        self.line(cx, cy + gap, cx, cy + arm)
        self.line(cx - arm, cy, cx - gap, cy)
        self.line(cx + gap, cy, cx + arm, cy)
        self.dot(cx, cy)

    def pixels(self):
        """RGBA rows: the strokes white, a one-pixel black rim around them, the rest transparent."""
        rim = set()
        for (x, y) in self.ink:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    p = (x + dx, y + dy)
                    if p not in self.ink and 0 <= p[0] < SIZE and 0 <= p[1] < SIZE:
                        rim.add(p)
        rows = []
        for y in range(SIZE):
            row = bytearray()
            for x in range(SIZE):
                if (x, y) in self.ink:
                    row += bytes((255, 255, 255, 255))
                elif (x, y) in rim:
                    row += bytes((0, 0, 0, 255))
                else:
                    row += bytes((0, 0, 0, 0))
            rows.append(bytes(row))
        return rows


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# The crosshair tools share the hot spot at the crosshair's centre; the badge at the lower right names the tool.
HOT = (10, 10)


def select_idle(c):
    c.crosshair()


def select_pressed(c):
    c.crosshair()
    c.rect(14, 14, 26, 24)


def circle_tool(c):
    c.crosshair()
    c.circle(23, 23, 6)


def graph2d(c):
    c.crosshair()
    c.line(16, 17, 16, 29)
    c.line(16, 29, 29, 29)
    c.line(17, 26, 20, 21)
    c.line(20, 21, 23, 25)
    c.line(23, 25, 28, 18)


def graph3d(c):
    c.crosshair()
    c.rect(15, 20, 24, 29)
    c.line(15, 20, 19, 16)
    c.line(24, 20, 28, 16)
    c.line(24, 29, 28, 25)
    c.line(19, 16, 28, 16)
    c.line(28, 16, 28, 25)


def line_tool(c):
    c.crosshair()
    c.line(16, 29, 29, 16)


def measure(c):
    c.crosshair()
    c.line(15, 29, 29, 29)
    c.line(15, 29, 27, 17)
    c.line(22, 29, 22, 27)
    c.line(21, 25, 22, 26)


def pen(c):
    # A pencil from the tip at the lower left up to the right.
    c.line(1, 30, 4, 22)
    c.line(1, 30, 9, 27)
    c.line(4, 22, 22, 4)
    c.line(9, 27, 27, 9)
    c.line(22, 4, 27, 9)
    c.line(19, 7, 24, 12)
    c.fill(2, 27, 3, 29)


def photometry(c):
    c.crosshair(15, 15, 14, 2)
    c.circle(15, 15, 5)
    c.circle(15, 15, 10)


def reference_point(c):
    c.circle(15, 15, 8)
    for sx in (-1, 1):
        for sy in (-1, 1):
            c.line(15 + 2 * sx, 15 + 2 * sy, 15 + 6 * sx, 15 + 6 * sy)
    c.line(15, 3, 15, 5)
    c.line(15, 25, 15, 27)
    c.line(3, 15, 5, 15)
    c.line(25, 15, 27, 15)
    c.dot(15, 15)


def psf(c):
    c.crosshair()
    # A star's profile over its base line.
    c.line(15, 29, 29, 29)
    c.line(15, 28, 19, 27)
    c.line(19, 27, 21, 19)
    c.line(21, 19, 22, 16)
    c.line(22, 16, 23, 19)
    c.line(23, 19, 25, 27)
    c.line(25, 27, 29, 28)


def rectangle_tool(c):
    c.crosshair()
    c.rect(16, 18, 29, 28)


def pixel_info(c):
    c.crosshair()
    c.rect(16, 16, 28, 28)
    c.line(20, 16, 20, 28)
    c.line(24, 16, 24, 28)
    c.line(16, 20, 28, 20)
    c.line(16, 24, 28, 24)


def text_tool(c):
    # An I-beam with a letter A beside it.
    c.line(6, 4, 6, 20)
    c.line(3, 3, 5, 3)
    c.line(7, 3, 9, 3)
    c.line(3, 21, 5, 21)
    c.line(7, 21, 9, 21)
    c.line(14, 29, 20, 13)
    c.line(20, 13, 26, 29)
    c.line(17, 23, 23, 23)


def magnifier(c, plus):
    c.circle(11, 11, 8)
    c.line(17, 17, 28, 28)
    c.line(18, 17, 29, 28)
    c.line(17, 18, 28, 29)
    c.line(7, 11, 15, 11)
    if plus:
        c.line(11, 7, 11, 15)


CURSORS = [
    (1050, select_idle, HOT),
    (1051, select_pressed, HOT),
    (1052, circle_tool, HOT),
    (1053, graph2d, HOT),
    (1054, graph3d, HOT),
    (1055, line_tool, HOT),
    (1056, measure, HOT),
    (1057, pen, (1, 30)),
    (1058, photometry, (15, 15)),
    (1059, reference_point, (15, 15)),
    (1060, psf, HOT),
    (1061, rectangle_tool, HOT),
    (1062, pixel_info, HOT),
    (1063, text_tool, (6, 12)),
    (1065, lambda c: magnifier(c, False), (11, 11)),
    (1066, lambda c: magnifier(c, True), (11, 11)),
]


def arrow_heads(c, cx, cy, reach):
    # Four arrows out from the centre.
    c.line(cx - reach, cy, cx + reach, cy)
    c.line(cx, cy - reach, cx, cy + reach)
    for d in range(1, 4):
        c.line(cx - reach + d, cy - d, cx - reach + d, cy + d)
        c.line(cx + reach - d, cy - d, cx + reach - d, cy + d)
        c.line(cx - d, cy - reach + d, cx + d, cy - reach + d)
        c.line(cx - d, cy + reach - d, cx + d, cy + reach - d)


def pan_picture(c):
    # Moves the picture: a four-way arrow.
    arrow_heads(c, 15, 15, 12)
    c.fill(14, 14, 16, 16)


def move_telescope(c):
    # Moves the telescope: the four-way arrow around a small tube.
    arrow_heads(c, 15, 15, 13)
    c.rect(10, 12, 20, 18)
    c.line(20, 11, 22, 11)
    c.line(20, 19, 22, 19)
    c.line(22, 11, 22, 19)


FOCUS_CURSORS = [
    (4015, pan_picture, (15, 15)),
    (4016, move_telescope, (15, 15)),
]


def write_set(out, cursors, title):
    folder = os.path.join(out, "cursors")
    os.makedirs(folder, exist_ok=True)
    spots = ["# Hot spots of the %s: id, x, y (made by tools/make-cursors.py)." % title]
    for ident, draw, (hx, hy) in cursors:
        c = Canvas()
        draw(c)
        write_png(os.path.join(folder, "%d.png" % ident), c.pixels())
        spots.append("%d\t%d\t%d" % (ident, hx, hy))
    with open(os.path.join(out, "cursors.txt"), "w") as f:
        f.write("\n".join(spots) + "\n")


def main():
    write_set(OUT, CURSORS, "mouse-tool cursors")
    write_set(OUT_CAMDLG, FOCUS_CURSORS, "focus window's picture cursors")


if __name__ == "__main__":
    main()
