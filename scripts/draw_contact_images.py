#!/usr/bin/env python3
"""Draws the contact rows' chat button in its looks (a speech bubble) into
the resource folder, with the history buttons' looks and the sign-in
pictures' PNG writer. Standard library only; run it again after changing
the shape."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from draw_history_images import LOOKS, button  # noqa: E402
from draw_sign_in_images import png, segment_distance  # noqa: E402


def bubble_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    # A rounded box with a tail at its lower left.
    inside = 3 <= x <= 13 and 3.5 <= y <= 10.5
    corner = any(((x - cx) ** 2 + (y - cy) ** 2) > 2.2 ** 2 and abs(x - cx) < 2.2 and abs(y - cy) < 2.2 and
                 (x - cx) * (cx - 8) > 0 and (y - cy) * (cy - 7) > 0
                 for cx, cy in ((5.2, 5.7), (10.8, 5.7), (5.2, 8.3), (10.8, 8.3)))
    tail = segment_distance(x, y, 5.5, 10, 4, 13.5) <= 1.1
    return (inside and not corner) or tail


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "VozeRudiv/resources/images"
    for look in LOOKS:
        png(folder / f"chat_small_{look}.png", 24, 24, button(bubble_glyph, look, 24))


if __name__ == "__main__":
    main()
