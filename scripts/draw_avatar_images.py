#!/usr/bin/env python3
"""Draws the avatar's frames (one per row background: the corners outside a
round picture in that colour, and a thin ring), its presence badges (a mark
at the lower right: a check on green, a bar on red, a handset on blue, so
that they differ in shape as well as colour) and the in-call status icon
into the resource folder. Standard library only; run it again after
changing a shape."""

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


def handset_mark(x, y, cx, cy):
    return handset(x, y, cx, cy + 1, 6)


def in_call_status(x, y):
    # The status icons' 18 pixels: a blue disc with a white handset.
    d = math.hypot(x - 9, y - 9)
    if d > 7:
        return CLEAR
    return WHITE if handset(x, y, 9, 10, 5.5) else (30, 110, 200, 1)


def main():
    folder = Path(__file__).resolve().parent.parent / "VozeRudiv" / "resources" / "images"
    for name, background in FRAMES.items():
        png(folder / f"avatar_frame-{name}.png", SIDE, SIDE, frame(background))
    png(folder / "avatar_presence-green.png", SIDE, SIDE, badge((60, 170, 70), check_mark))
    png(folder / "avatar_presence-red.png", SIDE, SIDE, badge((210, 50, 40), bar_mark))
    png(folder / "avatar_presence-incall.png", SIDE, SIDE, badge((30, 110, 200), handset_mark))
    png(folder / "status_incall.png", 18, 18, in_call_status)


if __name__ == "__main__":
    main()
