#!/usr/bin/env python3
"""Draws the main window's tab pictures (14 x 14) into the resource folder,
with the sign-in pictures' PNG writer. Standard library only; run it again
after changing a shape."""

import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from draw_sign_in_images import CLEAR, png, segment_distance  # noqa: E402

SIZE = 14
GREY = (70, 74, 80, 1)


def handset(x, y):
    # Two ear pieces joined by a curved grip, corner to corner.
    ear = min(segment_distance(x, y, 2.2, 4.2, 4.6, 1.8), segment_distance(x, y, 9.4, 12.2, 11.8, 9.8))
    grip = abs(math.hypot(x - 12.5, y - 1.5) - 9.2)
    inside = 5.5 < x + y < 22.5
    return GREY if ear <= 1.7 or (grip <= 1.1 and inside) else CLEAR


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "VozeRudiv/resources/images"
    png(folder / "call_tab.png", SIZE, SIZE, handset)


if __name__ == "__main__":
    main()
