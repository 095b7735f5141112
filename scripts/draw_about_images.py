#!/usr/bin/env python3
"""Draws the about box's pictures into the resource folder: the logo band
with the program's mark and name ("about_bg_logotypes.png") and the maker's
line under the texts ("powered_by_about.png"), each also as "@2x" at twice
the size. The names are written in a small stroke font of this script (the
letters they need), so they read as words at either size.

Standard library only; run it again after changing a name or a colour (the
files are committed)."""

import math
import struct
import sys
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "VozeRudiv" / "resources" / "images"
SUB = 4  # samples per pixel side

PRODUCT = "VozeRudiv"  # the branding's application name (appsettings.dat)
MAKER_LINE = "powered by Brisol"
BLUE = (0, 114, 188)  # "branding-main"
WHITE = (255, 255, 255)
GREY = (150, 150, 150)  # "aboutdialog-foreground"

# The stroke font: per letter its advance and strokes, in units where the
# baseline is y = 0, the x-height 5 and the capitals 7 (y grows upwards).
# A stroke is ("line", points...) or ("arc", cx, cy, r, from, to) with the
# angles in degrees, counter-clockwise from "from" to "to".
FONT = {
    "V": (5, [("line", (0, 7), (2.5, 0), (5, 7))]),
    "B": (4.6, [("line", (2.4, 7), (0, 7), (0, 0), (2.6, 0)), ("line", (0, 3.7), (2.6, 3.7)),
                ("arc", 2.4, 5.35, 1.65, -90, 90), ("arc", 2.6, 1.85, 1.85, -90, 90)]),
    "R": (4.6, [("line", (0, 0), (0, 7), (2.5, 7)), ("line", (0, 3.5), (2.5, 3.5)),
                ("arc", 2.5, 5.25, 1.75, -90, 90), ("line", (2.2, 3.5), (4.6, 0))]),
    "o": (5, [("arc", 2.5, 2.5, 2.5, 0, 360)]),
    "z": (4, [("line", (0, 5), (4, 5), (0, 0), (4, 0))]),
    "e": (5, [("line", (0.05, 2.5), (4.95, 2.5)), ("arc", 2.5, 2.5, 2.45, 0, 320)]),
    "u": (4.6, [("line", (0, 5), (0, 2.3)), ("arc", 2.3, 2.3, 2.3, 180, 360), ("line", (4.6, 5), (4.6, 0))]),
    "d": (5, [("arc", 2.5, 2.5, 2.5, 0, 360), ("line", (5, 0), (5, 7.5))]),
    "i": (0, [("line", (0, 0), (0, 5)), ("line", (0, 6.7), (0, 6.75))]),
    "v": (4.6, [("line", (0, 5), (2.3, 0), (4.6, 5))]),
    "p": (5, [("arc", 2.5, 2.5, 2.5, 0, 360), ("line", (0, 5), (0, -2.5))]),
    "w": (6.4, [("line", (0, 5), (1.6, 0), (3.2, 4.2), (4.8, 0), (6.4, 5))]),
    "r": (3.2, [("line", (0, 0), (0, 5)), ("arc", 2.7, 2.3, 2.7, 95, 180)]),
    "b": (5, [("arc", 2.5, 2.5, 2.5, 0, 360), ("line", (0, 0), (0, 7.5))]),
    "y": (4.6, [("line", (0, 5), (2.3, 0)), ("line", (4.6, 5), (1.3, -2.5))]),
    "s": (4, [("arc", 2, 3.75, 1.25, 60, 270), ("arc", 2, 1.25, 1.25, -120, 90)]),
    "l": (0, [("line", (0, 0), (0, 7.5))]),
    " ": (1.4, []),
}
GAP = 1.7  # between letters, besides the stroke's own width
STROKE = 0.95


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def arc_distance(px, py, cx, cy, r, start, end):
    angle = math.degrees(math.atan2(py - cy, px - cx))
    while angle < start:
        angle += 360
    if angle <= end:
        return abs(math.hypot(px - cx, py - cy) - r)
    ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (start, end)]
    return min(math.hypot(px - x, py - y) for x, y in ends)


def layout(text):
    """The strokes of the text placed one letter after another, and its width."""
    strokes, x = [], 0.0
    for i, letter in enumerate(text):
        advance, shapes = FONT[letter]
        for shape in shapes:
            if shape[0] == "line":
                strokes.append(("line", [(x + px, py) for px, py in shape[1:]]))
            else:
                _, cx, cy, r, start, end = shape
                strokes.append(("arc", (x + cx, cy, r, start, end)))
        x += advance + (GAP + STROKE if i + 1 < len(text) else 0)
    return strokes, x


def ink(strokes, x, y):
    for kind, data in strokes:
        if kind == "line":
            if any(segment_distance(x, y, *data[i], *data[i + 1]) <= STROKE / 2 for i in range(len(data) - 1)):
                return True
        elif arc_distance(x, y, *data) <= STROKE / 2:
            return True
    return False


class Text:
    """A text in the stroke font, placed with its left end at x and its
    baseline at y (pixels), `unit` pixels to a font unit."""

    def __init__(self, text, x, y, unit):
        self.strokes, width = layout(text)
        self.x, self.y, self.unit = x, y, unit
        self.box = (x - unit, y - 8 * unit, x + (width + 1) * unit, y + 3 * unit)

    def covers(self, px, py):
        left, top, right, bottom = self.box
        if not (left <= px <= right and top <= py <= bottom):
            return False
        return ink(self.strokes, (px - self.x) / self.unit, (self.y - py) / self.unit)


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    r, g, b, a = pixel(x + (sx + 0.5) / SUB, y + (sy + 0.5) / SUB)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (SUB * SUB)
            rgb = [int(round(c / acc[3])) for c in acc[:3]] if alpha > 0 else [0, 0, 0]
            rows += bytes(rgb + [int(round(alpha * 255))])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                           chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def logo(path, scale):
    width, height = 360 * scale, 110 * scale
    band = 92 * scale  # the blue part; below it the band fades into the box's white
    cx, cy, r, ring = 58 * scale, 46 * scale, 20 * scale, 5 * scale
    # The name fills the band right of the mark, keeping a margin at its
    # right end, at most at the size its capitals were drawn for.
    left, margin = 100 * scale, 16 * scale
    _, name_width = layout(PRODUCT)
    unit = min(4.6 * scale, (width - left - margin) / (name_width + 1))
    name = Text(PRODUCT, left, cy + 3.5 * unit, unit)

    def pixel(x, y):
        if y > band:
            fade = min(1.0, (y - band) / (height - band))
            return (*[round(c + (255 - c) * fade) for c in BLUE], 1)
        if abs(math.hypot(x - cx, y - cy) - r) <= ring / 2 or name.covers(x, y):
            return (*WHITE, 1)
        return (*BLUE, 1)

    png(path, width, height, pixel)


def maker_line(path, scale):
    width, height = 180 * scale, 28 * scale
    _, text_width = layout(MAKER_LINE)
    unit = min(1.75 * scale, (width - 12 * scale) / (text_width + 1))
    line = Text(MAKER_LINE, (width - text_width * unit) / 2, height / 2 + 2.5 * unit, unit)

    def pixel(x, y):
        return (*GREY, 1) if line.covers(x, y) else (255, 255, 255, 0)

    png(path, width, height, pixel)


def main():
    for scale, suffix in ((1, ""), (2, "@2x")):
        logo(OUT / f"about_bg_logotypes{suffix}.png", scale)
        maker_line(OUT / f"powered_by_about{suffix}.png", scale)
    return 0


if __name__ == "__main__":
    sys.exit(main())
