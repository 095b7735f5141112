#!/usr/bin/env python3
"""Draws the SMS window's recipient pictures (sent, remove) into the
resource folder, in the shapes of the sign-in dialog's icons (the failure
icon is that dialog's). Standard library only; the files are committed."""

import sys
from pathlib import Path

from draw_sign_in_images import cross, disc_with, png, segment_distance


def check_mark(x, y):
    return min(segment_distance(x, y, 5.5, 10.5, 8.8, 13.8), segment_distance(x, y, 8.8, 13.8, 14.5, 6.8)) <= 1.3


def main(folder):
    out = Path(folder)
    png(out / "sms_sent.png", 20, 20, disc_with((52, 133, 33, 1), check_mark))
    png(out / "sms_delete.png", 20, 20, disc_with((140, 140, 140, 1), cross))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "VozeRudiv/resources/images")
