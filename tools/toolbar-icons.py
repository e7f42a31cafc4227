#!/usr/bin/env python3
"""Draws the program's pictograms as SVG: every toolbar button (res/toolbars/<bar id>.svg, one 16 x 15 cell
per button, left to right in the order of res/toolbars.txt), the program's icon and the image windows'
icon (res/icons/<frame id>.svg), and the bitmaps of a few dialog buttons (rotation, up and down, copy).

One style throughout: a 16 x 15 grid, 1-pixel outlines on half-pixel lines, a mid-tone fill with an outline
of the same hue a good deal darker, so that every picture reads on a light and on a dark ground. Letters,
digits and marks are drawn in INK and the outlines of grey and paper shapes in GREY[1]: the program draws
these two in the colours of a night style's button text and shadow or highlight, so keep them to those uses.

Run from the repository root: tools/toolbar-icons.py. The SVG files are committed; rerun after a change.
"""
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SHELL = ROOT / "src/skydeck/shell/res"
CHARTBAR = ROOT / "src/chartbar/res"

# fill, outline
BLUE = ("#4a8ad8", "#1c4478")
ORANGE = ("#eda337", "#7a4a06")
GREEN = ("#4caf5a", "#1b5724")
RED = ("#e0524a", "#7a1b16")
GREY = ("#aab4bf", "#3a4450")
PAPER = ("#f6f7f9", "#3a4450")
YELLOW = ("#f3cc3c", "#7a5e00")
INK = "#2a323c"


def stroke(c, w=1):
    return f'fill="none" stroke="{c}" stroke-width="{w}" stroke-linecap="round" stroke-linejoin="round"'


def shape(c):
    return f'fill="{c[0]}" stroke="{c[1]}" stroke-width="1" stroke-linejoin="round"'


def frame(x=1.5, y=1.5, w=13, h=12, c=PAPER):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" {shape(c)}/>'


def star(cx, cy, r, c=YELLOW):
    return (f'<path d="M{cx} {cy - r}L{cx + r * .3} {cy - r * .3}L{cx + r} {cy}L{cx + r * .3} {cy + r * .3}'
            f'L{cx} {cy + r}L{cx - r * .3} {cy + r * .3}L{cx - r} {cy}L{cx - r * .3} {cy - r * .3}Z" {shape(c)}/>')


def floppy(extra=""):
    return (f'<path d="M1.5 1.5H12.5L14.5 3.5V13.5H1.5Z" {shape(BLUE)}/>'
            f'<rect x="4.5" y="1.5" width="6" height="4" fill="#f6f7f9" stroke="{BLUE[1]}"/>'
            f'<rect x="3.5" y="8.5" width="9" height="5" fill="#f6f7f9" stroke="{BLUE[1]}"/>' + extra)


def histogram(extra=""):
    bars = [(2, 10), (4, 7), (6, 3), (8, 5), (10, 8), (12, 11)]
    body = "".join(f'<rect x="{x}.5" y="{y}.5" width="2" height="{13 - y}" {shape(BLUE)}/>' for x, y in bars)
    return body + f'<path d="M1 13.5H15" {stroke(INK)}/>' + extra


def circle(cx, cy, r, c):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" {shape(c)}/>'


# Each button's picture as SVG elements in a 16 x 15 cell.
BUTTONS = {
    # file bar
    57601: f'<path d="M1.5 3.5H6L7.5 5H13.5V12.5H1.5Z" {shape(ORANGE)}/>'
           f'<path d="M1.5 12.5L3.5 7.5H15.5L13.5 12.5Z" fill="#f7c266" stroke="{ORANGE[1]}" stroke-linejoin="round"/>',
    57603: floppy(),
    57604: floppy(f'<path d="M9 13L10 10.5L14.5 6L15.5 7L11 11.5Z" {shape(YELLOW)}/>'),
    57643: f'<path d="M5 3.5L2 6.5L5 9.5" {stroke(BLUE[1], 1.6)}/><path d="M2.5 6.5H10A3.5 3.5 0 0 1 10 13.5H6" {stroke(BLUE[1], 1.6)}/>',
    22821: circle(8, 7.5, 6.5, BLUE) + f'<path d="M8 6.5V11" {stroke("#ffffff", 1.6)}/><circle cx="8" cy="4.2" r="1" fill="#ffffff"/>',
    # edit bar
    22969: f'<path d="M4.5 1.5V12L7 9.5L9 13.5L10.5 12.8L8.6 9H12Z" {shape(PAPER)}/>',
    22949: circle(6.5, 6, 4.5, ("#cfe3f7", BLUE[1])) + f'<path d="M10 9.5L14 13.5" {stroke(INK, 2)}/>'
           f'<path d="M4.5 6H8.5M6.5 4V8" {stroke(BLUE[1])}/>',
    22952: circle(8, 7.5, 5, ("none", RED[1])) + f'<path d="M8 0.5V5M8 10V14.5M1 7.5H5.5M10.5 7.5H15" {stroke(RED[1])}/>'
           + circle(8, 7.5, 1.2, RED),
    22968: "".join(f'<rect x="{2.5 + 4 * i}" y="{2.5 + 4 * j}" width="3" height="3" {shape(GREY)}/>'
                   for i in range(3) for j in range(3) if (i, j) != (1, 1))
           + f'<rect x="5.5" y="5.5" width="5" height="5" {shape(YELLOW)}/>',
    22961: f'<path d="M2.5 12.5L13.5 3.5" {stroke(INK)}/><path d="M2.5 12.5H13.5" {stroke(INK)}/>'
           f'<path d="M8 12.5A5.5 5.5 0 0 0 7 8.4" {stroke(RED[1])}/>' + circle(2.5, 12.5, 1.5, RED) + circle(13.5, 3.5, 1.5, RED),
    22962: f'<path d="M2.5 1.5V13.5H15" {stroke(INK)}/><path d="M3 11C5 11 6 3 8 3S11 11 14 11" {stroke(BLUE[1], 1.4)}/>',
    # tone bar
    22777: frame() + f'<path d="M2 13C6 13 6 2 14 2" {stroke(RED[1], 1.4)}/><path d="M2 13L14 2" stroke="#9aa4af" stroke-dasharray="1 1"/>',
    22807: "".join(f'<rect x="{1.5 + 2.6 * i}" y="2.5" width="2.6" height="10" fill="{c}"/>'
                   for i, c in enumerate(["#2a2ad0", "#2ab0e0", "#30c040", "#f0e030", "#f08020"]))
           + f'<rect x="1.5" y="2.5" width="13" height="10" fill="none" stroke="{INK}"/>',
    22806: f'<path d="M3.5 1.5V13.5M8 1.5V13.5M12.5 1.5V13.5" {stroke(GREY[1])}/>'
           f'<rect x="1.5" y="3.5" width="4" height="3" {shape(RED)}/><rect x="6" y="8.5" width="4" height="3" {shape(GREEN)}/>'
           f'<rect x="10.5" y="5.5" width="4" height="3" {shape(BLUE)}/>',
    22810: circle(8, 7.5, 6, ("#f6f7f9", INK)) + f'<path d="M8 1.5A6 6 0 0 1 8 13.5Z" fill="{INK}"/>',
    # filter bar
    # a soft glow round a core with an outline, so that the picture reads on either ground
    23001: "".join(f'<circle cx="8" cy="7.5" r="{r}" fill="#4a8ad8" fill-opacity="{o}"/>'
                   for r, o in [(7, .18), (5.5, .25), (4, .35)])
           + circle(8, 7.5, 2.5, BLUE),
    23004: star(8, 7.5, 7, BLUE),
    22910: "".join(f'<rect x="{1.5 + 4 * i}" y="{1.5 + 4 * j}" width="4" height="4" fill="#cfd6de" stroke="{GREY[1]}"/>'
                   for i in range(3) for j in range(3))
           + f'<rect x="5.5" y="5.5" width="4" height="4" {shape(RED)}/><path d="M10 10L14.5 14.5M14.5 10L10 14.5" {stroke(INK, 1.4)}/>',
    22860: frame(1.5, 1.5, 9, 8) + frame(5.5, 5.5, 9, 8, ("#cfe3f7", BLUE[1])) + star(10, 9.5, 2.5),
    # composite bar
    22775: frame(1.5, 1.5, 8, 7) + frame(6.5, 6.5, 8, 7) + f'<path d="M10.5 3.5H13.5M12 2V5" {stroke(GREEN[1], 1.4)}/>',
    22792: '<g style="mix-blend-mode:normal">'
           + circle(5.5, 5.5, 3.8, ("#e05050", "#7a1b16")) + circle(10.5, 5.5, 3.8, ("#50c060", "#1b5724"))
           + circle(8, 9.8, 3.8, ("#5080e0", "#1c4478")) + '</g>',
    22795: f'<rect x="1.5" y="1.5" width="6" height="12" {shape(GREY)}/>'
           + circle(11, 4.5, 2.6, ("#e05050", "#7a1b16")) + circle(11, 8.8, 2.6, ("#50c060", "#1b5724"))
           + circle(11, 12, 2.2, ("#5080e0", "#1c4478")),
    # telescope / camera bar
    23200: f'<path d="M2.5 5.5H8.5V10.5H2.5Z" {shape(GREY)}/><path d="M8.5 6.5H11M8.5 9.5H11" {stroke(INK)}/>'
           f'<path d="M2.5 8H0.5" {stroke(INK)}/><path d="M11.5 4.5H15.5" {stroke(GREEN[1], 1.4)}/>'
           f'<path d="M11.5 10.5H15.5" {stroke(GREEN[1], 1.4)}/><path d="M12 5V10" {stroke(GREEN[1], 1.4)}/>',
    23115: f'<path d="M8 1V14M2.4 4.2L13.6 10.8M2.4 10.8L13.6 4.2" {stroke(BLUE[1], 1.4)}/>'
           f'<path d="M6.5 2L8 3.5L9.5 2M6.5 13L8 11.5L9.5 13" {stroke(BLUE[1])}/>',
    23025: f'<path d="M8 0.5L11 4H5Z M8 14.5L11 11H5Z M0.5 7.5L4 4.5V10.5Z M15.5 7.5L12 4.5V10.5Z" {shape(GREEN)}/>'
           + circle(8, 7.5, 1.8, GREY),
    23110: f'<path d="M1.5 5V1.5H5M11 1.5H14.5V5M14.5 10V13.5H11M5 13.5H1.5V10" {stroke(INK, 1.2)}/>' + star(8, 7.5, 4.5),
    23111: f'<rect x="1.5" y="4.5" width="13" height="9" rx="1" {shape(GREY)}/><path d="M5 4.5L6 2.5H10L11 4.5" {shape(GREY)}/>'
           + circle(8, 9, 3, ("#2a323c", INK)) + '<circle cx="8.8" cy="8.2" r="0.9" fill="#cfe3f7"/>',
    23019: f'<path d="M8 0.5V4.5M8 10.5V14.5M0.5 7.5H4.5M11.5 7.5H15.5" {stroke(GREEN[1], 1.4)}/>'
           + circle(8, 7.5, 4.5, ("none", GREEN[1])) + star(8, 7.5, 2.5),
    23120: circle(8, 7.5, 6.5, PAPER) + f'<path d="M8 3.5V7.5H11" {stroke(INK, 1.4)}/>'
           f'<path d="M8 1.5V2.5M8 12.5V13.5M2 7.5H3M13 7.5H14" {stroke(INK)}/>',
    # level bar (the third image stands under the slider)
    22771: histogram(),
    22832: histogram(f'<path d="M9.5 6.5L11.5 1.5L13.5 6.5M10.3 4.7H12.7" {stroke(RED[1], 1.2)}/>'),
    22885: f'<path d="M1 7.5H15" {stroke(INK)}/>' + f'<path d="M4 3.5H7V8.5L5.5 10L4 8.5Z" {shape(GREY)}/>',
    # the chart bar's click-data bar: centre, keep centred, telescope position, goto, sync, stop
    2471: f'<path d="M1.5 4.5V1.5H4.5M11.5 1.5H14.5V4.5M14.5 10.5V13.5H11.5M4.5 13.5H1.5V10.5" {stroke(INK, 1.2)}/>'
          + star(8, 7.5, 4.5),
    2472: f'<path d="M1.5 4.5V1.5H4.5M11.5 1.5H14.5V4.5M14.5 10.5V13.5H11.5M4.5 13.5H1.5V10.5" {stroke(INK, 1.2)}/>'
          + star(7, 6.5, 3.8) + f'<rect x="9.5" y="9.5" width="5" height="4" rx="0.5" {shape(GREY)}/>'
          f'<path d="M10.5 9.5V8A1.5 1.5 0 0 1 13.5 8V9.5" {stroke(GREY[1])}/>',
    2487: f'<path d="M2 11L11 4L12.8 6.6L3.8 13.4Z" {shape(GREY)}/><path d="M7 10L5.5 14M7 10L8.5 14" {stroke(INK)}/>'
          + circle(13, 2.5, 1.5, ("none", RED[1])) + f'<path d="M13 0.5V1M13 4V4.5M11 2.5H11.5M14.5 2.5H15" {stroke(RED[1])}/>',
    23104: f'<path d="M1.5 13.5L9 6" {stroke(GREEN[1], 1.6)}/><path d="M5.5 5.5H9.5V9.5" {stroke(GREEN[1], 1.6)}/>'
           + star(12, 4, 3.5),
    23106: f'<path d="M3 6A5 5 0 0 1 12.5 4.5" {stroke(BLUE[1], 1.4)}/><path d="M13 9A5 5 0 0 1 3.5 10.5" {stroke(BLUE[1], 1.4)}/>'
           f'<path d="M12.5 1.5V4.5H9.5M3.5 13.5V10.5H6.5" {stroke(BLUE[1], 1.4)}/>',
    23107: f'<rect x="3.5" y="3" width="9" height="9" rx="1" {shape(RED)}/>',
    # the chart's settings bar: chart window, date and time, present time, horizontal, equatorial, planisphere
    23022: frame(1.5, 2.5, 13, 11, ("#1d2b4a", "#0c1426")) + star(6, 6.5, 2.5) + star(11, 10, 1.8),
    23030: f'<rect x="0.5" y="2.5" width="12" height="10" {shape(PAPER)}/><rect x="0.5" y="2.5" width="12" height="3" {shape(RED)}/>'
           f'<path d="M3.5 1V4M9.5 1V4" {stroke(INK)}/><path d="M2.5 7.5H4M5.5 7.5H7M2.5 10H4" {stroke(BLUE[1], 1.4)}/>'
           + circle(11.5, 10.5, 4, PAPER) + f'<path d="M11.5 8V10.5L13.2 11.6" {stroke(INK, 1.2)}/>',
    23097: circle(8, 7.5, 6.5, PAPER) + f'<path d="M8 1.8V3M8 12V13.2M2.3 7.5H3.5M12.5 7.5H13.7" {stroke(BLUE[1])}/>'
           f'<path d="M8 4.5V7.5L10.5 9.2" {stroke(INK, 1.5)}/>' + circle(8, 7.5, 1, RED),
    23140: f'<path d="M1 11.5H15" {stroke(GREEN[1], 1.4)}/><path d="M2.5 11.5A5.5 5.5 0 0 1 13.5 11.5" {stroke(BLUE[1], 1.2)}/>'
           + star(8, 6, 2.2),
    23141: circle(8, 7.5, 6, ("#cfe3f7", BLUE[1])) + f'<path d="M2 7.5H14" {stroke(RED[1], 1.2)}/>'
           f'<path d="M8 1.5A3 6 0 0 1 8 13.5A3 6 0 0 1 8 1.5" {stroke(BLUE[1])}/>',
    23142: circle(8, 7.5, 6.5, BLUE) + f'<ellipse cx="8" cy="8.5" rx="4" ry="3" {shape(("#1d2b4a", "#0c1426"))}/>'
           + '<circle cx="7" cy="8" r="0.8" fill="#ffffff"/><circle cx="9.5" cy="9" r="0.6" fill="#ffffff"/>',
    # the chart's view bar: range box (under the box), zoom in and out, level horizon, E S W N, zenith,
    # upright, turned 180 degrees
    23152: circle(6.5, 6.5, 4.5, ("#cfe3f7", BLUE[1])) + f'<path d="M10 10L14 14" {stroke(INK, 2)}/>',
    23150: circle(6.5, 6.5, 4.5, ("#cfe3f7", BLUE[1])) + f'<path d="M10 10L14 14" {stroke(INK, 2)}/>'
           f'<path d="M4.5 6.5H8.5M6.5 4.5V8.5" {stroke(BLUE[1], 1.2)}/>',
    23151: circle(6.5, 6.5, 4.5, ("#cfe3f7", BLUE[1])) + f'<path d="M10 10L14 14" {stroke(INK, 2)}/>'
           f'<path d="M4.5 6.5H8.5" {stroke(BLUE[1], 1.2)}/>',
    23041: f'<rect x="1.5" y="9.5" width="13" height="4" {shape(GREEN)}/><path d="M1 6.5H15" {stroke(BLUE[1], 1.2)}/>'
           f'<path d="M3 4.5L1 6.5L3 8.5M13 4.5L15 6.5L13 8.5" {stroke(BLUE[1], 1.2)}/>',
    23042: f'<path d="M11 3.5H5.5V11.5H11M5.5 7.5H10" {stroke(INK, 1.6)}/>',
    23044: f'<path d="M10.5 4.5C10 3.5 9 3 8 3C6.5 3 5.5 4 5.5 5.2C5.5 8 10.5 7 10.5 9.8C10.5 11 9.5 12 8 12C6.8 12 5.8 11.5 5.3 10.5" {stroke(INK, 1.6)}/>',
    23043: f'<path d="M2.5 3.5L5 11.5L8 5.5L11 11.5L13.5 3.5" {stroke(INK, 1.6)}/>',
    23045: f'<path d="M4.5 11.5V3.5L11.5 11.5V3.5" {stroke(INK, 1.6)}/>',
    23046: f'<path d="M1 13.5H15" {stroke(GREEN[1], 1.4)}/><path d="M8 12V3.5M5 6.5L8 3.5L11 6.5" {stroke(BLUE[1], 1.4)}/>'
           + star(8, 2, 1.5),
    23047: f'<path d="M5.5 12.5V2.5H11M5.5 7H10" {stroke(INK, 1.6)}/>',
    23048: f'<path d="M10.5 2.5V12.5H5M10.5 8H6" {stroke(INK, 1.6)}/>',
    # the chart's object bar: star limit up and down, daylight, figures, boundaries, names, star and planet
    # names, deep sky and its numbers, altitude-azimuth and equatorial grids, camera field and its centring,
    # mosaic and its centring
    23160: star(6, 8, 5) + f'<path d="M10.5 3.5H15M12.75 1.25V5.75" {stroke(GREEN[1], 1.4)}/>',
    23161: star(6, 8, 5) + f'<path d="M10.5 3.5H15" {stroke(RED[1], 1.4)}/>',
    23162: circle(8, 7.5, 3.5, YELLOW) + f'<path d="M8 0.5V2.5M8 12.5V14.5M1 7.5H3M13 7.5H15M3 2.5L4.5 4M11.5 11L13 12.5M3 12.5L4.5 11M11.5 4L13 2.5" {stroke(YELLOW[1])}/>',
    23163: f'<path d="M2.5 11.5L6 5L10.5 7.5L13.5 2.5" {stroke(BLUE[1], 1.2)}/>'
           + "".join(circle(x, y, 1.3, YELLOW) for x, y in [(2.5, 11.5), (6, 5), (10.5, 7.5), (13.5, 2.5)]),
    23164: f'<path d="M1.5 3.5H9.5V7.5H14.5V12.5H1.5Z" fill="none" stroke="{GREEN[1]}" stroke-dasharray="2 1.5"/>',
    23165: f'<path d="M2.5 7L5 3L8.5 5.5" {stroke(BLUE[1])}/>' + circle(2.5, 7, 1.1, YELLOW) + circle(5, 3, 1.1, YELLOW)
           + circle(8.5, 5.5, 1.1, YELLOW) + f'<path d="M3 12.5L5.5 8.5L8 12.5M4 11H7" {stroke(INK, 1.2)}/>'
           f'<path d="M9.5 12.5V8.5H12A1 1 0 0 1 12 10.5H9.5H12.5A1 1 0 0 1 12.5 12.5Z" {stroke(INK, 1.2)}/>',
    23166: star(4.5, 5, 3.5) + f'<path d="M9 3.5H15M9 6.5H13.5M2 11.5H14" {stroke(INK, 1.2)}/>',
    23167: circle(4.5, 5, 3, ORANGE) + f'<path d="M0.8 6.5C2 7.5 7 4.5 8.2 3.5" {stroke(ORANGE[1])}/>'
           f'<path d="M9.5 3.5H15M9.5 6.5H13.5M2 11.5H14" {stroke(INK, 1.2)}/>',
    23168: '<ellipse cx="8" cy="7.5" rx="6.5" ry="3.5" fill="#b58ad8" fill-opacity="0.45" stroke="#5a2a7a" transform="rotate(-25 8 7.5)"/>'
           '<ellipse cx="8" cy="7.5" rx="2.5" ry="1.3" fill="#e8d8f7" transform="rotate(-25 8 7.5)"/>',
    23169: '<ellipse cx="5.5" cy="5" rx="4.5" ry="2.5" fill="#b58ad8" fill-opacity="0.45" stroke="#5a2a7a" transform="rotate(-25 5.5 5)"/>'
           + f'<path d="M8.5 9.5H15M2 12.5H14" {stroke(INK, 1.2)}/>',
    23171: f'<path d="M1 12.5H15M2.5 12.5A5.5 5.5 0 0 1 13.5 12.5M5 12.5A3 3 0 0 1 11 12.5M8 7V12.5M3.5 8.5L12.5 8.5" {stroke(GREEN[1])}/>',
    23172: circle(8, 7.5, 6, ("none", BLUE[1])) + f'<path d="M2 7.5H14M3 4.5H13M3 10.5H13" {stroke(BLUE[1])}/>'
           f'<path d="M8 1.5A3 6 0 0 1 8 13.5A3 6 0 0 1 8 1.5M8 1.5V13.5" {stroke(BLUE[1])}/>',
    23174: f'<rect x="2.5" y="3.5" width="11" height="8" fill="none" stroke="{RED[1]}" stroke-width="1.4"/>' + star(8, 7.5, 2),
    2479: f'<rect x="2.5" y="3.5" width="11" height="8" fill="none" stroke="{RED[1]}" stroke-width="1.4"/>'
          f'<path d="M8 1V5.5M8 9.5V14M0.5 7.5H5.5M10.5 7.5H15.5" {stroke(INK)}/>',
    2482: "".join(f'<rect x="{x}" y="{y}" width="6" height="5" fill="none" stroke="{RED[1]}" stroke-width="1.2"/>'
                  for x, y in [(1.5, 2.5), (7.5, 2.5), (1.5, 7.5), (7.5, 7.5)]),
    2483: "".join(f'<rect x="{x}" y="{y}" width="6" height="5" fill="none" stroke="{RED[1]}" stroke-width="1.2"/>'
                  for x, y in [(1.5, 2.5), (7.5, 2.5), (1.5, 7.5), (7.5, 7.5)]) + circle(7.5, 7.5, 1.6, ("#ffffff", INK)),
    # the chart's macro bar: macros 1 to 3, the macro dialog
    23180: f'<path d="M1.5 2.5L6.5 7.5L1.5 12.5Z" {shape(GREEN)}/><path d="M10.5 3V12.5M8.5 5L10.5 3" {stroke(INK, 1.6)}/>',
    23181: f'<path d="M1.5 2.5L6.5 7.5L1.5 12.5Z" {shape(GREEN)}/><path d="M8.3 5A2.2 2.2 0 0 1 12.7 5C12.7 7 8.3 9.8 8.3 12.2H13" {stroke(INK, 1.5)}/>',
    23182: f'<path d="M1.5 2.5L6.5 7.5L1.5 12.5Z" {shape(GREEN)}/><path d="M8.5 3H12.8L10.5 6.5A2.8 2.8 0 1 1 8.3 11.2" {stroke(INK, 1.5)}/>',
    23185: frame(2.5, 1.5, 10, 12) + f'<path d="M4.5 4.5H10.5M4.5 7H10.5M4.5 9.5H8.5" {stroke(INK)}/>'
           + f'<path d="M9 13L10 10.5L14.5 6L15.5 7L11 11.5Z" {shape(YELLOW)}/>',
    # the chart's tool bar: search by name, the day's data, initialise
    23091: circle(6.5, 6.5, 4.5, ("#cfe3f7", BLUE[1])) + f'<path d="M10 10L14 14" {stroke(INK, 2)}/>' + star(6.5, 6.5, 2.5),
    23093: f'<rect x="1.5" y="2.5" width="13" height="11" {shape(PAPER)}/><rect x="1.5" y="2.5" width="13" height="3" {shape(RED)}/>'
           f'<path d="M4.5 1V4M11.5 1V4" {stroke(INK)}/>' + circle(8, 9.5, 2.2, YELLOW),
    23055: f'<path d="M12.5 7.5A4.5 4.5 0 1 1 10.5 3.8" {stroke(BLUE[1], 1.6)}/><path d="M8.5 2L11 3.8L9.2 6.3" {stroke(BLUE[1], 1.6)}/>',
}


def bars(res=SHELL):
    """(bar id, [button ids]) in the order of res/toolbars.txt."""
    out, current = [], None
    for line in (res / "toolbars.txt").read_text(encoding="utf-8").splitlines():
        words = line.split()
        if words[:1] == ["TOOLBAR"]:
            current = (int(words[1]), [])
        elif words[:1] == ["BUTTON"] and current:
            current[1].append(int(words[1]))
        elif words[:1] == ["END"] and current:
            out.append(current)
            current = None
    return out


def svg(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n{body}</svg>\n')


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


# The program: a telescope tube under a star; the image windows: a frame with stars.
PROGRAM = (f'<rect x="1" y="1" width="30" height="30" rx="5" fill="#1d2b4a" stroke="#0c1426" stroke-width="2"/>'
           f'<path d="M6 24L22 12L24.5 15.5L8.5 27.5Z" fill="#d8dee6" stroke="#3a4450" stroke-width="1.2"/>'
           f'<path d="M14 23L11 29M14 23L17 29" stroke="#d8dee6" stroke-width="1.5"/>'
           + star(24, 7, 5).replace('stroke-width="1"', 'stroke-width="1.2"'))
IMAGE = (f'<rect x="2" y="3" width="28" height="26" rx="2" fill="#0e1424" stroke="#4a8ad8" stroke-width="2"/>'
         f'<circle cx="10" cy="11" r="2.2" fill="#ffffff"/><circle cx="21" cy="20" r="1.6" fill="#dfe8ff"/>'
         f'<circle cx="22" cy="9" r="1" fill="#dfe8ff"/><circle cx="9" cy="22" r="1" fill="#dfe8ff"/>'
         f'<circle cx="15" cy="15" r="0.8" fill="#dfe8ff"/>')


def main():
    for res in (SHELL, CHARTBAR):
        for bar, buttons in bars(res):
            cells = []
            for i, button in enumerate(buttons):
                if button not in BUTTONS:
                    raise SystemExit(f"no picture for button {button} of bar {bar}")
                cells.append(f'<g transform="translate({16 * i} 0)">{BUTTONS[button]}</g>\n')
            write(res / "toolbars" / f"{bar}.svg", svg(16 * len(buttons), 15, "".join(cells)))
    write(SHELL / "icons/1100.svg", svg(32, 32, PROGRAM))
    write(SHELL / "icons/1101.svg", svg(32, 32, IMAGE))


if __name__ == "__main__":
    main()
