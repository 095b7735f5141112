#!/usr/bin/env python3
"""Draws the tray's four status pictures (ICO files of 16, 24 and 32 pixels,
32-bit with alpha) and the notification window's close button (PNG) into
the resource folder. Standard library only; run it again after changing a
shape."""

import math
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from draw_sign_in_images import CLEAR, SUB, png, segment_distance  # noqa: E402

WHITE = (255, 255, 255, 1)
COLOURS = {
    "StatusOffline.ico": (128, 132, 138, 1),
    "StatusOnline.ico": (46, 160, 67, 1),
    "StatusInCall.ico": (36, 110, 200, 1),
    "StatusMuted.ico": (205, 50, 50, 1),
}


def handset(u, v):
    # The handset of the tab pictures, on a unit square.
    x, y = u * 14, v * 14
    ear = min(segment_distance(x, y, 2.2, 4.2, 4.6, 1.8), segment_distance(x, y, 9.4, 12.2, 11.8, 9.8))
    grip = abs(math.hypot(x - 12.5, y - 1.5) - 9.2)
    return ear <= 1.7 or (grip <= 1.1 and 5.5 < x + y < 22.5)


def status(colour, muted):
    def pixel(u, v):
        # A disc with a white handset; the muted one is struck through.
        r = math.hypot(u - 0.5, v - 0.5)
        if r > 0.49:
            return CLEAR
        if muted and segment_distance(u, v, 0.2, 0.2, 0.8, 0.8) < 0.06:
            return WHITE
        if handset((u - 0.5) / 0.62 + 0.5, (v - 0.5) / 0.62 + 0.5):
            return WHITE
        return colour
    return pixel


def dib(size, pixel):
    """One icon image: BITMAPINFOHEADER, BGRA rows bottom-up, AND mask."""
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    r, g, b, a = pixel((x + (sx + 0.5) / SUB) / size, (y + (sy + 0.5) / SUB) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (SUB * SUB)
            rgb = [int(round(c / acc[3])) for c in acc[:3]] if alpha > 0 else [0, 0, 0]
            row += bytes([rgb[2], rgb[1], rgb[0], int(round(alpha * 255))])
        rows.append(row)
    pixels = b"".join(reversed(rows))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def ico(path, pixel, sizes=(16, 24, 32)):
    images = [dib(s, pixel) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    path.write_bytes(out + b"".join(images))


def close_button(ring, cross_colour):
    def pixel(x, y):
        r = math.hypot(x - 8, y - 8)
        if min(segment_distance(x, y, 5, 5, 11, 11), segment_distance(x, y, 11, 5, 5, 11)) < 1.1:
            return cross_colour
        return ring if r < 7.5 else CLEAR
    return pixel


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "VozeRudiv/resources"
    for name, colour in COLOURS.items():
        ico(folder / name, status(colour, name == "StatusMuted.ico"))
    images = folder / "images"
    png(images / "liveaid_close_n.png", 16, 16, close_button(CLEAR, (200, 200, 200, 1)))
    png(images / "liveaid_close_o.png", 16, 16, close_button((90, 90, 90, 1), WHITE))
    png(images / "liveaid_close_p.png", 16, 16, close_button((50, 50, 50, 1), WHITE))


if __name__ == "__main__":
    main()
