#!/usr/bin/env python3
"""Draws the main window's tab pictures (14 x 14) into the resource folder.
Standard library only; run it again after changing a shape."""

import math
import struct
import sys
import zlib
from pathlib import Path

SUB = 4  # samples per pixel side
SIZE = 14


def png(path, pixel):
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    r, g, b, a = pixel(x + (sx + 0.5) / SUB, y + (sy + 0.5) / SUB)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (SUB * SUB)
            rgb = [int(round(c / acc[3])) for c in acc[:3]] if alpha > 0 else [0, 0, 0]
            rows += bytes(rgb + [int(round(alpha * 255))])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                           chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


CLEAR = (0, 0, 0, 0)
GREY = (70, 74, 80, 1)


def handset(x, y):
    # Two ear pieces joined by a curved grip, corner to corner.
    ear = min(segment_distance(x, y, 2.2, 4.2, 4.6, 1.8), segment_distance(x, y, 9.4, 12.2, 11.8, 9.8))
    grip = abs(math.hypot(x - 12.5, y - 1.5) - 9.2)
    inside = x + y > 5.5 and x + y < 22.5
    if ear <= 1.7 or (grip <= 1.1 and inside):
        return GREY
    return CLEAR


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "VozeRudiv/resources/images"
    png(folder / "call_tab.png", handset)


if __name__ == "__main__":
    main()
