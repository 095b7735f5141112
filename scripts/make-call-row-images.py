#!/usr/bin/env python3
"""Writes the call row's button and indicator pictures (a disc in the
action's colour with a white symbol) and the dial pad's keys (a larger disc
with its digit) into the resource folder, each at its own size and as
"<name>@2x.png" at twice the size for high-DPI screens.

Colour is never all a picture says: the symbols differ in shape, so that a
user who does not tell red from green tells answer (a lifted handset) from
hang up (a handset put down), a locked call (a closed padlock) from an open
one (the shackle raised), the asserted identity (a shield with a tick) from
the record button (a dot), and muting the ringer (a bell struck through)
from ringing again (a bell with its sound).

Standard library only; run it again after changing a colour or a shape (the
files are committed)."""
import math
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "VozeRudiv", "resources", "images")
SIZE = 24
INDICATOR = 20  # the row's indicators sit beside the blank 20 x 20 placeholder
SUB = 4  # samples per pixel side
SCALES = ((1, ""), (2, "@2x"))

GREEN = (93, 169, 46)
GREEN_DARK = (60, 140, 30)
RED = (220, 40, 40)
RED_DARK = (180, 20, 20)
GREY = (90, 90, 90)
BLUE = (40, 110, 200)
ORANGE = (200, 120, 20)
AMBER = (160, 90, 20)

# stem: (colour, symbol)
BUTTONS = {
    "phone": (GREEN, "handset_up"), "phone_default": (GREEN_DARK, "handset_up"),
    "hangup": (RED, "handset_down"), "hangup_default": (RED_DARK, "handset_down"),
    "pause": (GREY, "pause"), "play": (GREY, "play"),
    "record": ((200, 30, 30), "dot"), "stop": (GREY, "square"),
    "transfer": (BLUE, "arrow"), "transfer_advanced": (BLUE, "arrow"),
    "move_to": (BLUE, "move"),
    "pickup_small": (GREEN, "move"), "pickup_small_default": (GREEN_DARK, "move"),
    "dropdown": (BLUE, "down"), "transfer_small": (BLUE, "arrow"),
    "plus": (GREY, "plus"), "park": (GREY, "p"),
    "dialpad": (GREY, "grid"), "mute_ring": (GREY, "bell_struck"),
    "unmute_ring": (AMBER, "bell_ringing"), "launch": (GREY, "launch"),
    "requeue": (GREY, "requeue"), "recdiscard": ((200, 30, 30), "cross"),
    "recstart": ((200, 30, 30), "dot"), "recresume": (GREY, "play"),
    "recpause": (GREY, "pause"),
}
# file: (colour, symbol, size)
SINGLE = {
    "lock_closed.png": (GREEN, "lock_closed", INDICATOR), "lock_open.png": (ORANGE, "lock_open", INDICATOR),
    "asserted_sign.png": (GREEN, "shield", INDICATOR), "antenna_layer1.png": ((150, 150, 150), "bars_empty", SIZE),
    "antenna_layer2.png": (GREEN, "bars_full", SIZE), "chevron_up.png": ((120, 120, 120), "up", SIZE),
    "chevron_down.png": ((120, 120, 120), "down", SIZE), "intercom.png": (BLUE, "speaker", SIZE),
    "recstart_small.png": ((200, 30, 30), "dot", SIZE), "liveaid_transfer_dark.png": (BLUE, "arrow", SIZE),
    "liveaid_transfer_light.png": (BLUE, "arrow", SIZE),
}
# Symbols drawn as they are, on no disc.
BARE = {"bars_empty", "bars_full"}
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


# --- shapes, in units of the picture's half side: (0, 0) is the centre, y
# grows downwards, the disc's edge is near 1 ---

def segment(px, py, ax, ay, bx, by):
    """Distance from the point to the segment."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def polyline(px, py, points, half_width):
    return any(segment(px, py, *points[i], *points[i + 1]) <= half_width for i in range(len(points) - 1))


def rounded_box(px, py, left, top, right, bottom, radius):
    cx = min(max(px, left + radius), right - radius)
    cy = min(max(py, top + radius), bottom - radius)
    return math.hypot(px - cx, py - cy) <= radius


def triangle(px, py, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)


def rotated(px, py, degrees):
    """The point in the frame of a shape drawn turned by the angle."""
    a = math.radians(degrees)
    return px * math.cos(a) + py * math.sin(a), -px * math.sin(a) + py * math.cos(a)


def handset(x, y):
    """A handset lying with its ear and mouth pieces downwards."""
    y += 0.12
    r = math.hypot(x, y - 0.3)
    grip = 0.4 <= r <= 0.6 and y <= 0.3
    pieces = any(rounded_box(x, y, cx - 0.19, 0.18, cx + 0.19, 0.44, 0.08) for cx in (-0.5, 0.5))
    return grip or pieces


def bell(x, y):
    dome = -0.55 <= y <= 0.3 and abs(x) <= 0.2 + 0.3 * ((y + 0.55) / 0.85) ** 0.6
    top = math.hypot(x, y + 0.45) <= 0.22
    rim = rounded_box(x, y, -0.6, 0.22, 0.6, 0.38, 0.06)
    clapper = math.hypot(x, y - 0.5) <= 0.13
    knob = math.hypot(x, y + 0.66) <= 0.09
    return dome or top or rim or clapper or knob


def padlock(x, y, open_):
    body = rounded_box(x, y, -0.44, -0.08, 0.44, 0.58, 0.1)
    keyhole = math.hypot(x, y - 0.18) <= 0.11 or (abs(x) <= 0.045 and 0.18 <= y <= 0.38)
    lift = 0.24 if open_ else 0.0
    cy = -0.2 - lift
    r = math.hypot(x, y - cy)
    arch = 0.2 <= r <= 0.33 and y <= cy
    right_leg = 0.2 <= x <= 0.33 and cy <= y <= -0.05
    # Open, the left leg is out of the body: the shackle stands up on one side.
    left_leg = -0.33 <= x <= -0.2 and cy <= y <= (cy + 0.12 if open_ else -0.05)
    return (body and not keyhole) or arch or right_leg or left_leg


def shield(x, y):
    top = -0.6
    if y < top or y > 0.66:
        return False
    if y <= 0.05:
        inside = abs(x) <= 0.5 - 0.08 * max(0.0, (top + 0.1 - y) / 0.1)
    else:
        inside = abs(x) <= 0.5 * (1 - ((y - 0.05) / 0.61) ** 1.6)
    tick = polyline(x, y, [(-0.25, -0.02), (-0.06, 0.2), (0.27, -0.22)], 0.085)
    return inside and not tick


def speaker(x, y):
    box = -0.62 <= x <= -0.32 and abs(y) <= 0.2
    cone = -0.34 <= x <= 0.02 and abs(y) <= 0.2 + (x + 0.34) * 1.1
    waves = any(abs(math.hypot(x + 0.05, y) - r) <= 0.06 and x > 0.12 and abs(y) < 0.9 * (x + 0.05)
                for r in (0.38, 0.6))
    return box or cone or waves


def bars(x, y, hollow):
    for i, centre in enumerate((-0.6, -0.2, 0.2, 0.6)):
        left, right = centre - 0.14, centre + 0.14
        top, bottom = 0.72 - 0.36 * (i + 1), 0.72
        if left <= x <= right and top <= y <= bottom:
            if not hollow:
                return True
            edge = 0.1
            return x < left + edge or x > right - edge or y < top + edge or y > bottom - edge
    return False


def symbol(kind, x, y):
    if kind == "handset_up":
        # Lifted towards the ear: turned so its pieces face up and right.
        return handset(*rotated(x, y, -135))
    if kind == "handset_down":
        # Put down on its cradle, with a bar under it.
        return handset(x, y + 0.1) or (abs(x) <= 0.42 and 0.5 <= y <= 0.62)
    if kind == "pause":
        return abs(y) < 0.42 and 0.12 < abs(x) < 0.34
    if kind == "play":
        return -0.26 < x < 0.44 and abs(y) < (0.44 - x) * 0.62
    if kind == "dot":
        return x * x + y * y < 0.36 * 0.36
    if kind == "square":
        return abs(x) < 0.33 and abs(y) < 0.33
    if kind == "cross":
        return polyline(x, y, [(-0.35, -0.35), (0.35, 0.35)], 0.1) or polyline(x, y, [(-0.35, 0.35), (0.35, -0.35)], 0.1)
    if kind == "arrow":
        return (abs(y) < 0.12 and -0.52 < x < 0.2) or (0.15 < x < 0.56 and abs(y) < 0.56 - x)
    if kind == "move":
        # An arrow into a device: the call goes to another phone.
        device = rounded_box(x, y, 0.1, -0.5, 0.52, 0.5, 0.08) and not rounded_box(x, y, 0.2, -0.38, 0.42, 0.24, 0.02)
        shaft = abs(y) < 0.09 and -0.55 < x < -0.12
        head = -0.2 < x < 0.06 and abs(y) < (0.06 - x) * 1.1
        return device or shaft or head
    if kind == "launch":
        box = rounded_box(x, y, -0.5, -0.3, 0.3, 0.5, 0.06) and not rounded_box(x, y, -0.38, -0.18, 0.18, 0.38, 0.02)
        shaft = polyline(x, y, [(-0.1, 0.1), (0.3, -0.3)], 0.08)
        head = triangle(x, y, (0.52, -0.52), (0.08, -0.46), (0.46, -0.08))
        return (box and not (x > -0.12 and y < 0.12)) or shaft or head
    if kind == "requeue":
        r = math.hypot(x, y)
        angle = math.degrees(math.atan2(y, x))
        ring = 0.3 <= r <= 0.44 and not -80 < angle < -10
        head = triangle(x, y, (0.02, -0.6), (0.02, -0.14), (0.3, -0.37))
        return ring or head
    if kind == "down":
        return -0.25 < y < 0.33 and abs(x) < 0.33 - y
    if kind == "up":
        return -0.33 < y < 0.25 and abs(x) < 0.33 + y
    if kind == "plus":
        return (abs(x) < 0.12 and abs(y) < 0.5) or (abs(y) < 0.12 and abs(x) < 0.5)
    if kind == "p":
        stem = -0.34 < x < -0.14 and abs(y) < 0.5
        r = math.hypot(x + 0.04, y + 0.2)
        bowl = 0.12 <= r <= 0.32 and x >= -0.04
        bars_ = -0.34 < x < -0.04 and (abs(y + 0.42) < 0.1 or abs(y + 0.02) < 0.1)
        return stem or bowl or bars_
    if kind == "grid":
        return any(abs(x - cx) < 0.12 and abs(y - cy) < 0.12 for cx in (-0.36, 0, 0.36) for cy in (-0.36, 0, 0.36))
    if kind == "bell_ringing":
        # A smaller bell with its sound on both sides.
        wave = abs(math.hypot(x, y + 0.05) - 0.7) <= 0.06 and abs(y + 0.05) < 0.45 * abs(x)
        return bell(x * 1.3, y * 1.3) or wave
    if kind == "bell_struck":
        d = abs(x - y) / math.sqrt(2)
        return (bell(x, y) and d > 0.16) or (d <= 0.07 and max(abs(x), abs(y)) < 0.72)
    if kind == "lock_closed":
        return padlock(x, y, False)
    if kind == "lock_open":
        return padlock(x, y, True)
    if kind == "shield":
        return shield(x, y)
    if kind == "speaker":
        return speaker(x, y)
    if kind == "bars_empty":
        return bars(x, y, True)
    if kind == "bars_full":
        return bars(x, y, False)
    return False


def glyph(character, x, y, size):
    scale = 3 * size // KEY_SIZE
    left, top = (size - 5 * scale) // 2, (size - 7 * scale) // 2
    col, line = (x - left) // scale, (y - top) // scale
    return 0 <= col < 5 and 0 <= line < 7 and FONT[character][line][col] == "1"


def encode(size, pixels):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows += bytes(pixels[y * size + x])

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + \
        chunk(b"IEND", b"")


def shade(colour, factor):
    if factor is None:
        return (190, 190, 190)
    return tuple(min(255, int(v * factor)) for v in colour)


def picture(colour, kind, factor, size):
    """A disc of the colour with the white symbol, or the bare symbol in the
    colour; anti-aliased by sampling each pixel SUB x SUB times."""
    base = shade(colour, factor)
    half = size / 2
    radius = (half - 1) / half  # the disc leaves a pixel round it, as it always did
    bare = kind in BARE
    pixels = []
    for py in range(size):
        for px in range(size):
            disc = ink = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) / half - 1
                    y = (py + (sy + 0.5) / SUB) / half - 1
                    if bare:
                        disc += symbol(kind, x, y)
                    elif x * x + y * y <= radius * radius:
                        disc += 1
                        ink += symbol(kind, x, y)
            n = SUB * SUB
            if disc == 0:
                pixels.append((0, 0, 0, 0))
                continue
            if bare:
                pixels.append((*base, round(255 * disc / n)))
                continue
            w = ink / disc  # white's share of the covered part
            rgb = tuple(round(c * (1 - w) + 255 * w) for c in base)
            pixels.append((*rgb, round(255 * disc / n)))
    return encode(size, pixels)


def key(colour, character, factor, size):
    base = shade(colour, factor)
    half = size / 2
    radius = (half - 1) / half
    pixels = []
    for py in range(size):
        for px in range(size):
            covered = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) / half - 1
                    y = (py + (sy + 0.5) / SUB) / half - 1
                    covered += x * x + y * y <= radius * radius
            if covered == 0:
                pixels.append((0, 0, 0, 0))
                continue
            rgb = (255, 255, 255) if glyph(character, px, py, size) else base
            pixels.append((*rgb, round(255 * covered / (SUB * SUB))))
    return encode(size, pixels)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(data)


def main():
    for factor, suffix in SCALES:
        for stem, (colour, kind) in BUTTONS.items():
            for state, light in STATES.items():
                if stem.endswith("_default") and state in ("d", "f"):
                    continue
                write(f"{stem}_{state}{suffix}.png", picture(colour, kind, light, SIZE * factor))
        for name, (colour, kind, size) in SINGLE.items():
            write(name.replace(".png", suffix + ".png"), picture(colour, kind, 1.0, size * factor))
        for stem, character in KEYS:
            for state, light in KEY_STATES.items():
                write(f"{stem}_{state}{suffix}.png", key(KEY_COLOUR, character, light, KEY_SIZE * factor))
    return 0


if __name__ == "__main__":
    sys.exit(main())
