#!/usr/bin/env python3
"""Draws the contact list's branding row picture (a white plate with the
brand's mark and a grey word bar at its right end) into the resource
folder. Standard library only; run it again after changing a shape."""

import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from draw_sign_in_images import png, segment_distance  # noqa: E402

BRAND = (0, 114, 188, 1)
GREY = (150, 150, 150, 1)
WHITE = (255, 255, 255, 1)


def powered_by(x, y):
    # Two short bars ("powered by"), then the brand's ring and a long bar.
    if 6 <= y <= 9 and (8 <= x <= 30 or 34 <= x <= 44):
        return GREY
    if math.hypot(x - 60, y - 12) <= 8 and math.hypot(x - 60, y - 12) >= 4.5:
        return BRAND
    if segment_distance(x, y, 74, 12, 112, 12) <= 2.5:
        return BRAND
    return WHITE


def main():
    folder = Path(__file__).resolve().parent.parent / "VozeRudiv" / "resources" / "images"
    png(folder / "branding_item_white_bg_poweredby.png", 120, 24, powered_by)


if __name__ == "__main__":
    main()
