#!/usr/bin/env python3
"""Draws the contact rows' chat button in its looks (a speech bubble), the
edit line's pencil and the calendar button (red while busy, amber when soon
busy) into the resource folder, with the history buttons' looks and the sign-in
pictures' PNG writer. Standard library only; run it again after changing
the shape."""

import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from draw_history_images import LOOKS, RED, button  # noqa: E402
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


def calendar_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    frame = 2.5 <= x <= 13.5 and 3.5 <= y <= 13.5 and not (3.7 <= x <= 12.3 and 6.5 <= y <= 12.3)
    rings = any(abs(x - cx) <= 0.8 and 2 <= y <= 5 for cx in (5.5, 10.5))
    days = any(abs(x - cx) <= 0.8 and abs(y - cy) <= 0.8 for cx in (6, 8.5, 11) for cy in (8.3, 10.6))
    return frame or rings or days


def pencil_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    shaft = segment_distance(x, y, 4.5, 11.5, 11.2, 4.8) <= 1.6
    tip = segment_distance(x, y, 3.2, 12.8, 4.5, 11.5) <= 0.9
    return shaft or tip


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "VozeRudiv/resources/images"
    for look in LOOKS:
        png(folder / f"chat_small_{look}.png", 24, 24, button(bubble_glyph, look, 24))
        png(folder / f"edit_contact_small_{look}.png", 20, 20, button(pencil_glyph, look, 20))
    # The calendar button: red while busy, amber when soon busy.
    for name, colour in (("calendar_busy", RED), ("calendar_soon_busy", (220, 140, 0, 1))):
        for look in LOOKS:
            glyph_colour, background = LOOKS[look]
            if look == "n":
                LOOKS[look] = (colour, background)
            png(folder / f"{name}_{look}.png", 20, 20, button(calendar_glyph, look, 20))
            LOOKS[look] = (glyph_colour, background)


if __name__ == "__main__":
    main()
