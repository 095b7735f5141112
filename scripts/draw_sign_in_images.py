#!/usr/bin/env python3
"""Draws the sign-in dialog's pictures (check mark, info and failure icons,
busy indicator frames, header logo and strip) into the resource folder.
Standard library only; run it again after changing a shape."""

import math
import struct
import sys
import zlib
from pathlib import Path

SUB = 4  # samples per pixel side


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
            n = SUB * SUB
            alpha = acc[3] / n
            if alpha > 0:
                rgb = [int(round(c / acc[3])) for c in acc[:3]]
            else:
                rgb = [0, 0, 0]
            rows += bytes(rgb + [int(round(alpha * 255))])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                           chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 1)


def check(x, y):
    d = min(segment_distance(x, y, 4, 10.5, 8, 14.5), segment_distance(x, y, 8, 14.5, 16, 5.5))
    return (120, 220, 110, 1) if d <= 1.6 else CLEAR


def disc_with(colour, mark):
    def pixel(x, y):
        if math.hypot(x - 10, y - 10) > 9:
            return CLEAR
        return WHITE if mark(x, y) else colour
    return pixel


def cross(x, y):
    return min(segment_distance(x, y, 6.5, 6.5, 13.5, 13.5), segment_distance(x, y, 13.5, 6.5, 6.5, 13.5)) <= 1.3


def letter_i(x, y):
    return math.hypot(x - 10, y - 5.8) <= 1.4 or segment_distance(x, y, 10, 9, 10, 15) <= 1.2


def throbber(frame):
    def pixel(x, y):
        for dot in range(12):
            angle = 2 * math.pi * dot / 12 - math.pi / 2
            cx, cy = 10 + 6.5 * math.cos(angle), 10 + 6.5 * math.sin(angle)
            if math.hypot(x - cx, y - cy) <= 1.6:
                behind = (frame - 1 - dot) % 12  # 0 at the head
                return (255, 255, 255, max(0.15, 1.0 - behind / 8))
        return CLEAR
    return pixel


def logo(x, y):
    # A white ring with a sound wave across it, on the branding colour.
    r = math.hypot(x - 30, y - 30)
    if 17 <= r <= 21:
        return WHITE
    wave = 30 + 6 * math.sin((x - 19) / 22 * 2 * math.pi)
    if 19 <= x <= 41 and abs(y - wave) <= 1.8:
        return WHITE
    return (0, 114, 188, 1)


def main(folder):
    out = Path(folder)
    png(out / "empty_20x20.png", 20, 20, lambda x, y: CLEAR)
    png(out / "ic_check_small.png", 20, 20, check)
    png(out / "sms_fail.png", 20, 20, disc_with((204, 31, 3, 1), cross))
    png(out / "info_icon.png", 20, 20, disc_with((60, 140, 60, 1), letter_i))
    for frame in range(1, 13):
        png(out / f"throbber_small_{frame}.png", 20, 20, throbber(frame))
    png(out / "branding_item_bg_logo.png", 60, 60, logo)
    png(out / "branding_item_bg_empty.png", 4, 60, lambda x, y: (0, 114, 188, 1))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "VozeRudiv/resources/images")
