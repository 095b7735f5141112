#!/usr/bin/env python3
"""Draws the SMS window's recipient pictures (sent, remove) into the
resource folder, in the shapes of the sign-in dialog's icons (the failure
icon is that dialog's), and the contact rows' SMS button in its looks (a
mobile phone with lines of text on its screen, in the history buttons'
looks), also as the contact list heading's SMS to its group. Standard
library only; the files are committed."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from draw_history_images import LOOKS, button  # noqa: E402
from draw_sign_in_images import cross, disc_with, png, segment_distance  # noqa: E402


def mobile_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    # The phone's body, outlined, with two lines of a message on its screen
    # and the button below it.
    outer = 4.3 <= x <= 11.7 and 1.3 <= y <= 14.7
    inner = 5.6 <= x <= 10.4 and 2.6 <= y <= 13.4
    lines = 6.6 <= x <= 9.4 and (4.6 <= y <= 5.8 or 7.2 <= y <= 8.4)
    key = (x - 8) ** 2 + (y - 11.6) ** 2 <= 0.8 ** 2
    return (outer and not inner) or lines or key


def check_mark(x, y):
    return min(segment_distance(x, y, 5.5, 10.5, 8.8, 13.8), segment_distance(x, y, 8.8, 13.8, 14.5, 6.8)) <= 1.3


def main(folder):
    out = Path(folder)
    png(out / "sms_sent.png", 20, 20, disc_with((52, 133, 33, 1), check_mark))
    png(out / "sms_delete.png", 20, 20, disc_with((140, 140, 140, 1), cross))
    for look in LOOKS:
        png(out / f"sms_small_{look}.png", 24, 24, button(mobile_glyph, look, 24))
    # The contact list heading's "SMS to this group": the phone in the
    # normal, hover and pressed looks.
    for look in ("n", "o", "p"):
        png(out / f"sms_all_{look}.png", 24, 24, button(mobile_glyph, look, 24))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "VozeRudiv/resources/images")
