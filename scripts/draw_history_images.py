#!/usr/bin/env python3
"""Draws the history's pictures into the resource folder, with the sign-in
pictures' PNG writer: the entry kinds (incoming, outgoing, missed call,
fax, recording), the row buttons in their looks (dial, delete, create
contact, the contact's state as favourite, contact, VIP or blocked, the
media button's play, pause, voicemail, recording and fax faces), the
contact state menu's pictures, the media
strip's background, and the event log's call directions. Standard library
only; run it again after changing a shape."""

import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from draw_sign_in_images import CLEAR, png, segment_distance  # noqa: E402

GREEN = (46, 150, 60, 1)
BLUE = (0, 114, 188, 1)
RED = (190, 30, 30, 1)
GREY = (90, 96, 104, 1)

# Button looks: (glyph colour, background colour or None).
LOOKS = {
    "n": (GREY, None),
    "o": ((40, 44, 50, 1), (226, 230, 235, 1)),
    "p": ((255, 255, 255, 1), (0, 84, 140, 1)),
    "f": ((255, 255, 255, 1), BLUE),
    "d": ((185, 188, 192, 1), None),
}


def handset(x, y, size):
    # A handset from corner to corner of a size x size box.
    k = size / 14.0
    x, y = x / k, y / k
    ear = min(segment_distance(x, y, 2.2, 4.2, 4.6, 1.8), segment_distance(x, y, 9.4, 12.2, 11.8, 9.8))
    grip = abs(math.hypot(x - 12.5, y - 1.5) - 9.2)
    inside = 5.5 < x + y < 22.5
    return ear <= 1.7 or (grip <= 1.1 and inside)


def arrow(x, y, x0, y0, x1, y1, width=1.2):
    # A shaft from (x0, y0) to (x1, y1) with its head at the end.
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    shaft = segment_distance(x, y, x0, y0, x1, y1) <= width
    hx, hy = x1 - ux * 3.2, y1 - uy * 3.2
    left = segment_distance(x, y, x1, y1, hx - uy * 3.0, hy + ux * 3.0) <= width
    right = segment_distance(x, y, x1, y1, hx + uy * 3.0, hy - ux * 3.0) <= width
    return shaft or left or right


def kind(colour, direction):
    # A small handset at the lower left, an arrow at the upper right.
    def pixel(x, y):
        if handset(x, y - 4, 11):
            return GREY
        if direction == "in" and arrow(x, y, 15, 1, 9.5, 6.5):
            return colour
        if direction == "out" and arrow(x, y, 9.5, 6.5, 15, 1):
            return colour
        if direction == "missed" and (segment_distance(x, y, 9, 1, 15, 7) <= 1.2 or segment_distance(x, y, 15, 1, 9, 7) <= 1.2):
            return colour
        return CLEAR
    return pixel


def fax_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    paper = 4 <= x <= 12 and 1 <= y <= 7 and (abs(x - 4) < 1 or abs(x - 12) < 1 or abs(y - 1) < 1)
    body = 1.5 <= x <= 14.5 and 7 <= y <= 13.5
    slot = 4 <= x <= 12 and 9 <= y <= 10
    return (paper or body) and not slot


def recording_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    return math.hypot(x - 8, y - 8) <= 5.5 and not math.hypot(x - 8, y - 8) <= 3.3 or math.hypot(x - 8, y - 8) <= 1.8


def voicemail_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    rings = any(abs(math.hypot(x - cx, y - 8) - 3.0) <= 1.0 for cx in (4, 12))
    return rings or segment_distance(x, y, 4, 11, 12, 11) <= 1.0


def play_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    return 5 <= x <= 12 and abs(y - 8) <= (12 - x) * 0.6


def pause_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    return 3 <= y <= 13 and (4 <= x <= 6.5 or 9.5 <= x <= 12)


def cross_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    return min(segment_distance(x, y, 4, 4, 12, 12), segment_distance(x, y, 12, 4, 4, 12)) <= 1.3


def phone_glyph(x, y, s=1.0):
    return handset(x / s - 1, y / s - 1, 14)


def star_distance(x, y):
    # Negative inside a five-pointed star around (8, 8.5), outer radius 6.5.
    angle = math.atan2(y - 8.5, x - 8) + math.pi / 2
    r = math.hypot(x - 8, y - 8.5)
    sector = (angle % (2 * math.pi / 5)) / (2 * math.pi / 5)
    edge = 6.5 * (0.45 + 0.55 * abs(2 * sector - 1) ** 1.6)
    return r - edge


def star_glyph(x, y, s=1.0):
    return star_distance(x / s, y / s) <= 0


def hollow_star_glyph(x, y, s=1.0):
    d = star_distance(x / s, y / s)
    return -1.6 <= d <= 0


def heart_glyph(x, y, s=1.0):
    x, y = (x / s - 8) / 6.0, -(y / s - 8.5) / 6.0
    return (x * x + y * y - 0.55) ** 3 - x * x * y ** 3 * 0.9 <= 0


def block_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    ring = abs(math.hypot(x - 8, y - 8) - 5.2) <= 1.2
    bar = segment_distance(x, y, 4.4, 11.6, 11.6, 4.4) <= 1.1
    return ring or bar


def person_glyph(x, y, s=1.0):
    # A head and shoulders at the left, a plus at the upper right.
    x, y = x / s, y / s
    head = math.hypot(x - 6, y - 5.5) <= 2.6
    shoulders = y >= 9.5 and math.hypot((x - 6) / 4.6, (y - 13.5) / 4.0) <= 1.0 and y <= 13.5
    plus = (abs(x - 12.5) <= 0.8 and 2.5 <= y <= 8.5) or (abs(y - 5.5) <= 0.8 and 9.5 <= x <= 15.5)
    return head or shoulders or plus


def button(glyph, look, size):
    colour, background = LOOKS[look]
    scale = size / 16.0

    def pixel(x, y):
        if glyph(x, y, scale):
            return colour
        if background and math.hypot(x - size / 2, y - size / 2) <= size / 2 - 0.5:
            return background
        return CLEAR
    return pixel


def face(glyph, colour, size=20):
    # The media button's idle face: the kind's glyph in its colour.
    scale = size / 16.0
    return lambda x, y: colour if glyph(x, y, scale) else CLEAR


def strip(part):
    # The media strip's rounded bar, 52 pixels high, in three pieces.
    top, bottom, fill, edge = 4, 48, (248, 248, 248, 1), (215, 218, 222, 1)

    def pixel(x, y):
        if y < top or y > bottom:
            return CLEAR
        if part == "center":
            return edge if y < top + 1 or y > bottom - 1 else fill
        cx = 10 if part == "left" else 0
        r = math.hypot(x - cx, y - (top + 6)) if y < top + 6 else (
            math.hypot(x - cx, y - (bottom - 6)) if y > bottom - 6 else abs(x - cx))
        if y < top + 6 or y > bottom - 6:
            if r > 10:
                return CLEAR
            return edge if r > 9 else fill
        return edge if abs(x - cx) > 9 else fill
    return pixel


def direction(colour, which, size):
    scale = size / 16.0

    def pixel(x, y):
        return kind(colour, which)(x / scale, y / scale)
    return pixel


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "VozeRudiv/resources/images"
    png(folder / "incoming_call_small.png", 16, 16, kind(GREEN, "in"))
    png(folder / "outgoing_call_small.png", 16, 16, kind(BLUE, "out"))
    png(folder / "missed_call_small.png", 16, 16, kind(RED, "missed"))
    png(folder / "fax_small.png", 16, 16, lambda x, y: GREY if fax_glyph(x, y) else CLEAR)
    png(folder / "recording_small.png", 16, 16, lambda x, y: RED if recording_glyph(x, y) else CLEAR)
    for look in LOOKS:
        png(folder / f"phone_small_{look}.png", 24, 24, button(phone_glyph, look, 24))
        png(folder / f"remove_small_{look}.png", 24, 24, button(cross_glyph, look, 24))
    for look in LOOKS:
        png(folder / f"add_contact_small_{look}.png", 24, 24, button(person_glyph, look, 24))
        png(folder / f"favorite_{look}.png", 24, 24, button(star_glyph, look, 24))
        png(folder / f"favorite_hollow_{look}.png", 24, 24, button(hollow_star_glyph, look, 24))
        png(folder / f"heart_{look}.png", 24, 24, button(heart_glyph, look, 24))
        png(folder / f"block_{look}.png", 24, 24, button(block_glyph, look, 24))
    png(folder / "contact_favourite.png", 16, 16, lambda x, y: (230, 160, 20, 1) if star_glyph(x, y) else CLEAR)
    png(folder / "contact_contact.png", 16, 16, lambda x, y: GREY if hollow_star_glyph(x, y) else CLEAR)
    png(folder / "contact_vip.png", 16, 16, lambda x, y: RED if heart_glyph(x, y) else CLEAR)
    png(folder / "contact_block.png", 16, 16, lambda x, y: GREY if block_glyph(x, y) else CLEAR)
    for look in "nopf":
        png(folder / f"play_small_{look}.png", 24, 24, button(play_glyph, look, 24))
        png(folder / f"pause_small_{look}.png", 24, 24, button(pause_glyph, look, 24))
        png(folder / f"fax_small_{look}.png", 24, 24, button(fax_glyph, look, 24))
    png(folder / "voicemail_small_n.png", 24, 24, face(voicemail_glyph, BLUE, 24))
    png(folder / "recording_small_n.png", 24, 24, face(recording_glyph, RED, 24))
    png(folder / "empty_stat.png", 24, 24, lambda x, y: CLEAR)
    for part in ("left", "center", "right"):
        png(folder / f"playerbackground_{part}.png", 10, 52, strip(part))
    for name, colour, which in (("in", GREEN, "in"), ("out", BLUE, "out"), ("missed", RED, "missed")):
        png(folder / f"call_log_{name}.png", 20, 20, direction(colour, which, 20))
        png(folder / f"call_log_{name}_small.png", 16, 16, direction(colour, which, 16))


if __name__ == "__main__":
    main()
