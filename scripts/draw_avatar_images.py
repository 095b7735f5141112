#!/usr/bin/env python3
"""Draws the avatar's frames (one per row background: the corners outside a
round picture in that colour, and a thin ring), its presence badges (a mark
at the lower right: a check on green, a bar on red, clock hands on amber
for away, a handset on blue, so
that they differ in shape as well as colour) and the presence lamps beside
names and activities, in their 18- and 10-pixel sizes: available a green
disc with a tick cut out of it, busy (also a closed queue) a red one with a
bar cut out, away an amber one with clock hands cut out, in a call a blue
one with a white handset. The cut-outs change the lamps' outlines, so the
lamps differ for a user who cannot tell red from green and on a monochrome
screen. Standard library only; run it again after changing a shape."""

import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from draw_sign_in_images import png, segment_distance  # noqa: E402

SIDE = 48
CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 1)

# Row backgrounds (the look helpers' palette) and the brand's colour.
FRAMES = {
    "white": (255, 255, 255),
    "gray": (247, 247, 247),
    "hover": (224, 224, 224),
    "error": (255, 234, 234),
    "success": (234, 255, 234),
    "brand": (0, 114, 188),
}


def frame(background):
    centre = SIDE / 2
    radius = SIDE / 2 - 1

    def pixel(x, y):
        d = math.hypot(x - centre, y - centre)
        if d > radius:
            return (*background, 1)
        if d > radius - 1.2:
            return (190, 190, 190, 1)
        return CLEAR

    return pixel


def handset(x, y, cx, cy, scale):
    # A handset lying on its back: two ear pieces joined by a bent grip.
    u, v = (x - cx) / scale, (y - cy) / scale
    grip = min(segment_distance(u, v, -0.55, -0.15, -0.25, -0.45),
               segment_distance(u, v, -0.25, -0.45, 0.25, -0.45),
               segment_distance(u, v, 0.25, -0.45, 0.55, -0.15))
    ears = min(segment_distance(u, v, -0.65, -0.05, -0.35, 0.2),
               segment_distance(u, v, 0.65, -0.05, 0.35, 0.2))
    return grip <= 0.13 or ears <= 0.2


def badge(colour, mark):
    cx = cy = SIDE - 9
    outer = 9

    def pixel(x, y):
        d = math.hypot(x - cx, y - cy)
        if d > outer:
            return CLEAR
        if d > outer - 1.5:
            return WHITE
        if mark(x, y, cx, cy):
            return WHITE
        return (*colour, 1)

    return pixel


def check_mark(x, y, cx, cy):
    return min(segment_distance(x, y, cx - 4, cy, cx - 1.5, cy + 3),
               segment_distance(x, y, cx - 1.5, cy + 3, cx + 4, cy - 3)) <= 1.2


def bar_mark(x, y, cx, cy):
    return segment_distance(x, y, cx - 4, cy, cx + 4, cy) <= 1.3


def hands_mark(x, y, cx, cy):
    return min(segment_distance(x, y, cx, cy + 0.5, cx, cy - 4.5),
               segment_distance(x, y, cx - 0.5, cy, cx + 3.5, cy)) <= 1.2


def handset_mark(x, y, cx, cy):
    return handset(x, y, cx, cy + 1, 6)


def in_call_status(x, y):
    # The status icons' 18 pixels: a blue disc with a white handset.
    d = math.hypot(x - 9, y - 9)
    if d > 7:
        return CLEAR
    return WHITE if handset(x, y, 9, 10, 5.5) else (30, 110, 200, 1)


GREEN = (60, 170, 70)
RED = (210, 50, 40)
AMBER = (225, 140, 20)


def lamp(side, colour, mark):
    # A disc with the mark cut out of it (transparent), so that the mark is
    # in the picture's outline as well as in its colour.
    centre = side / 2
    radius = side / 2 - 1.5
    scale = radius / 7.5

    def pixel(x, y):
        u, v = (x - centre) / scale, (y - centre) / scale
        if math.hypot(u, v) > 7.5 or mark(u, v):
            return CLEAR
        return (*colour, 1)

    return pixel


def tick_cut(u, v):
    return min(segment_distance(u, v, -4, 0, -1.2, 3), segment_distance(u, v, -1.2, 3, 4, -3)) <= 1.35


def bar_cut(u, v):
    return segment_distance(u, v, -4.2, 0, 4.2, 0) <= 1.45


def hands_cut(u, v):
    # A clock's hands at a quarter past twelve: back later.
    return min(segment_distance(u, v, 0, 0.6, 0, -4.8), segment_distance(u, v, -0.6, 0, 4, 0)) <= 1.2


LAMPS = {"status_green": (GREEN, tick_cut), "status_red": (RED, bar_cut), "status_away": (AMBER, hands_cut)}


def main():
    folder = Path(__file__).resolve().parent.parent / "VozeRudiv" / "resources" / "images"
    for name, background in FRAMES.items():
        png(folder / f"avatar_frame-{name}.png", SIDE, SIDE, frame(background))
    png(folder / "avatar_presence-green.png", SIDE, SIDE, badge((60, 170, 70), check_mark))
    png(folder / "avatar_presence-red.png", SIDE, SIDE, badge((210, 50, 40), bar_mark))
    png(folder / "avatar_presence-incall.png", SIDE, SIDE, badge((30, 110, 200), handset_mark))
    png(folder / "avatar_presence-away.png", SIDE, SIDE, badge(AMBER, hands_mark))
    png(folder / "status_incall.png", 18, 18, in_call_status)
    for name, (colour, mark) in LAMPS.items():
        png(folder / f"{name}.png", 18, 18, lamp(18, colour, mark))
        png(folder / f"{name}_mini.png", 10, 10, lamp(10, colour, mark))


if __name__ == "__main__":
    main()
