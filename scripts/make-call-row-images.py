#!/usr/bin/env python3
"""Writes the call row's button and indicator pictures (plain shapes: a
disc in the action's colour with a white mark) and the dial pad's keys (a
larger disc with its digit) into the resource folder.
Run again after changing a colour or a mark; the files are committed."""
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "VozeRudiv", "resources", "images")
SIZE = 24

# stem: (colour, mark)
BUTTONS = {
    "phone": ((93, 169, 46), "phone"), "phone_default": ((60, 140, 30), "phone"),
    "hangup": ((220, 40, 40), "phone"), "hangup_default": ((180, 20, 20), "phone"),
    "pause": ((90, 90, 90), "pause"), "play": ((90, 90, 90), "play"),
    "record": ((200, 30, 30), "dot"), "stop": ((90, 90, 90), "square"),
    "transfer": ((40, 110, 200), "arrow"), "transfer_advanced": ((40, 110, 200), "arrow"),
    "dropdown": ((40, 110, 200), "down"), "transfer_small": ((40, 110, 200), "arrow"),
    "plus": ((90, 90, 90), "plus"), "park": ((90, 90, 90), "p"),
    "dialpad": ((90, 90, 90), "grid"), "mute_ring": ((90, 90, 90), "bell"),
    "unmute_ring": ((160, 90, 20), "bell"), "launch": ((90, 90, 90), "arrow"),
    "requeue": ((90, 90, 90), "arrow"), "recdiscard": ((200, 30, 30), "square"),
    "recstart": ((200, 30, 30), "dot"), "recresume": ((90, 90, 90), "play"),
    "recpause": ((90, 90, 90), "pause"),
}
SINGLE = {
    "lock_closed.png": ((93, 169, 46), "square"), "lock_open.png": ((200, 120, 20), "square"),
    "asserted_sign.png": ((93, 169, 46), "dot"), "antenna_layer1.png": ((200, 200, 200), "bars"),
    "antenna_layer2.png": ((93, 169, 46), "bars"), "chevron_up.png": ((120, 120, 120), "down"),
    "chevron_down.png": ((120, 120, 120), "down"), "intercom.png": ((40, 110, 200), "bell"),
    "recstart_small.png": ((200, 30, 30), "dot"), "liveaid_transfer_dark.png": ((40, 110, 200), "arrow"),
    "liveaid_transfer_light.png": ((40, 110, 200), "arrow"),
}
STATES = {"n": 1.0, "o": 1.15, "p": 0.8, "f": 1.05, "d": None}

# The dial pad's keys: file stem, character; drawn from a 5 x 7 font.
KEY_SIZE = 40
KEYS = [(str(d), str(d)) for d in range(10)] + [("star", "*"), ("hash", "#")]
KEY_STATES = {"n": 1.0, "o": 1.15, "p": 0.8}
KEY_COLOUR = (70, 70, 80)
FONT = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "*": ["00000", "10101", "01110", "11111", "01110", "10101", "00000"],
    "#": ["01010", "01010", "11111", "01010", "11111", "01010", "01010"],
}


def mark(kind, x, y):
    c = SIZE / 2
    dx, dy = x - c + 0.5, y - c + 0.5
    if kind == "phone":
        return abs(dy) < 2.5 and abs(dx) < 6 or (abs(dx) > 3.5 and abs(dx) < 6.5 and 0 <= dy < 5)
    if kind == "pause":
        return abs(dy) < 5 and 1.5 < abs(dx) < 4
    if kind == "play":
        return -3 < dx < 5 and abs(dy) < (5 - dx) * 0.6
    if kind == "dot":
        return dx * dx + dy * dy < 16
    if kind == "square":
        return abs(dx) < 4 and abs(dy) < 4
    if kind == "arrow":
        return (abs(dy) < 1.5 and -6 < dx < 3) or (2 < dx < 7 and abs(dy) < 7 - dx)
    if kind == "down":
        return -3 < dy < 4 and abs(dx) < 4 - dy
    if kind == "plus":
        return (abs(dx) < 1.5 and abs(dy) < 6) or (abs(dy) < 1.5 and abs(dx) < 6)
    if kind == "p":
        return (-4 < dx < -1.5 and abs(dy) < 6) or (-4 < dx < 3 and -6 < dy < -1 and not (-1.5 < dx < 1 and -4 < dy < -3))
    if kind == "grid":
        return int(dx + 6) % 4 < 2 and int(dy + 6) % 4 < 2 and abs(dx) < 6 and abs(dy) < 6
    if kind == "bell":
        return (abs(dx) < 4 and -5 < dy < 3) or (abs(dx) < 6 and 2 < dy < 4)
    if kind == "bars":
        return 2 < dy + 8 and int(dx + 8) % 4 < 2 and abs(dx) < 8 and dy > -dx - 2
    return False


def glyph(character, x, y, size):
    scale = 3
    left, top = (size - 5 * scale) // 2, (size - 7 * scale) // 2
    col, line = (x - left) // scale, (y - top) // scale
    return 0 <= col < 5 and 0 <= line < 7 and FONT[character][line][col] == "1"


def picture(colour, kind, factor, size=SIZE):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            dx, dy = x - size / 2 + 0.5, y - size / 2 + 0.5
            inside = dx * dx + dy * dy <= (size / 2 - 1) ** 2
            if kind == "bars":
                inside, ink = mark(kind, x, y), False
            elif kind.startswith("glyph:"):
                ink = inside and glyph(kind[6:], x, y, size)
            else:
                ink = inside and mark(kind, x, y)
            if not inside:
                row += bytes([0, 0, 0, 0])
                continue
            if factor is None:
                base = (190, 190, 190)
            else:
                base = tuple(min(255, int(v * factor)) for v in colour)
            row += bytes((255, 255, 255, 255) if ink else (*base, 255))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b"")


def main():
    for stem, (colour, kind) in BUTTONS.items():
        for state, factor in STATES.items():
            if stem.endswith("_default") and state in ("d", "f"):
                continue
            with open(os.path.join(OUT, f"{stem}_{state}.png"), "wb") as out:
                out.write(picture(colour, kind, factor))
    for name, (colour, kind) in SINGLE.items():
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(picture(colour, kind, 1.0))
    for stem, character in KEYS:
        for state, factor in KEY_STATES.items():
            with open(os.path.join(OUT, f"{stem}_{state}.png"), "wb") as out:
                out.write(picture(KEY_COLOUR, "glyph:" + character, factor, KEY_SIZE))
    return 0


if __name__ == "__main__":
    sys.exit(main())
