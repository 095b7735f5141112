#!/usr/bin/env python3
"""Draws the main window's tab pictures into the resource folder, with the
sign-in pictures' PNG writer: the notebook's 14 x 14 tab images, and the
tab bar's 36 x 36 buttons in their five looks (normal, hover, pressed,
focused, disabled) with the count badges drawn over them. Standard library
only; run it again after changing a shape."""

import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from draw_sign_in_images import CLEAR, png, segment_distance  # noqa: E402

SIZE = 14
GREY = (70, 74, 80, 1)

BUTTON = 36
BRAND = (0, 114, 188, 1)
LOOKS = {
    # suffix: (glyph colour, background colour or None)
    "n": ((90, 96, 104, 1), None),
    "o": ((40, 44, 50, 1), (226, 230, 235, 1)),
    "p": ((255, 255, 255, 1), (0, 84, 140, 1)),
    "f": ((255, 255, 255, 1), BRAND),
    "d": ((185, 188, 192, 1), None),
}


def handset(x, y):
    # Two ear pieces joined by a curved grip, corner to corner.
    ear = min(segment_distance(x, y, 2.2, 4.2, 4.6, 1.8), segment_distance(x, y, 9.4, 12.2, 11.8, 9.8))
    grip = abs(math.hypot(x - 12.5, y - 1.5) - 9.2)
    inside = 5.5 < x + y < 22.5
    return GREY if ear <= 1.7 or (grip <= 1.1 and inside) else CLEAR


def scaled(shape, factor, dx=0.0, dy=0.0):
    return lambda x, y: shape((x - dx) / factor, (y - dy) / factor)


# Glyphs of the tab bar on a 36 x 36 grid: true where the glyph is drawn.
def person(x, y):
    head = math.hypot(x - 18, y - 12) <= 5.2
    body = y <= 28 and ((x - 18) / 10.5) ** 2 + ((y - 29) / 10) ** 2 <= 1
    return head or body


def calls(x, y):
    return handset((x - 7) / 1.6, (y - 7) / 1.6) != CLEAR


def log(x, y):
    lines = any(segment_distance(x, y, 14, row, 27, row) <= 1.4 for row in (11, 18, 25))
    dots = any(math.hypot(x - 9, y - row) <= 1.8 for row in (11, 18, 25))
    return lines or dots


def voicemail(x, y):
    rings = any(abs(math.hypot(x - cx, y - 18) - 4.6) <= 1.4 for cx in (11, 25))
    return rings or segment_distance(x, y, 11, 22.6, 25, 22.6) <= 1.4


def headset(x, y):
    arc = abs(math.hypot(x - 18, y - 19) - 10) <= 1.5 and y <= 19
    ears = any(abs(x - cx) <= 2.5 and 16 <= y <= 25 for cx in (8, 28))
    mic = segment_distance(x, y, 28, 25, 21, 28) <= 1.2
    return arc or ears or mic


def grid(x, y):
    return any(abs(x - cx) <= 4.5 and abs(y - cy) <= 4.5 for cx in (12, 24) for cy in (12, 24))


def bubble(x, y):
    box = 7 <= x <= 29 and 8 <= y <= 23 and not (
        (x < 10 or x > 26) and (y < 11 or y > 20) and min(
            math.hypot(x - cx, y - cy) for cx in (10, 26) for cy in (11, 20)) > 3)
    tail = 11 <= x <= 17 and 23 <= y <= 29 - (x - 11)
    return box or tail


def megaphone(x, y):
    cone = 10 <= x <= 26 and abs(y - 18) <= 3 + (x - 10) * 0.5
    handle = segment_distance(x, y, 13, 22, 15, 28) <= 1.6
    return cone or handle


def bars(heights):
    def shape(x, y):
        for i, h in enumerate(heights):
            left = 8 + i * 7
            if left <= x <= left + 5 and 28 - h <= y <= 28:
                return True
        return False
    return shape


def person_bars(x, y):
    return math.hypot(x - 12, y - 12) <= 4 or (y <= 28 and ((x - 12) / 7) ** 2 + ((y - 29) / 9) ** 2 <= 1) or \
        any(left <= x <= left + 3 and 28 - h <= y <= 28 for left, h in ((21, 8), (26, 14)))


GLYPHS = {
    "tab_contacts": person,
    "tab_calls": calls,
    "tab_calllog": log,
    "tab_voicemail": voicemail,
    "tab_pa": headset,
    "tab_generic": grid,
    "tab_rudove": bubble,
    "tab_announcement": megaphone,
    "tab_groupstat": bars((10, 18, 13)),
    "tab_agentstat": person_bars,
    "tab_grouplog": log,
}


def button(glyph, look):
    colour, background = LOOKS[look]

    def pixel(x, y):
        if glyph(x, y):
            return colour
        if background:
            # A square with rounded corners behind the glyph.
            cx, cy = min(max(x, 5), 31), min(max(y, 5), 31)
            if math.hypot(x - cx, y - cy) <= 4:
                return background
        return CLEAR
    return pixel


# Digits of a 3 x 5 font, rows top to bottom.
DIGITS = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
    "+": ["000", "010", "111", "010", "000"],
}


def badge(text):
    cell = 1.6
    width = len(text) * 4 * cell - cell
    cx, cy, r = 28.0, 8.0, 7.5

    def pixel(x, y):
        if math.hypot(x - cx, y - cy) > r:
            return CLEAR
        left, top = cx - width / 2, cy - 2.5 * cell
        col, row = int((x - left) // cell), int((y - top) // cell)
        if x >= left and y >= top and 0 <= row < 5:
            index, within = divmod(col, 4)
            if index < len(text) and within < 3 and DIGITS[text[index]][row][within] == "1":
                return (255, 255, 255, 1)
        return (214, 40, 40, 1)
    return pixel


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "VozeRudiv/resources/images"
    png(folder / "call_tab.png", SIZE, SIZE, handset)
    # The notebook's other pages: the tab bar's glyphs at notebook size.
    for name, glyph in (("contact_tab.png", person), ("log_tab.png", log), ("voicemail_tab.png", voicemail)):
        png(folder / name, SIZE, SIZE, lambda x, y, g=glyph: GREY if g(x * BUTTON / SIZE, y * BUTTON / SIZE) else CLEAR)
    for name, glyph in GLYPHS.items():
        for look in LOOKS:
            png(folder / f"{name}_{look}.png", BUTTON, BUTTON, button(glyph, look))
    for count in range(1, 10):
        png(folder / f"tab_badge-red-{count}.png", BUTTON, BUTTON, badge(str(count)))
    png(folder / "tab_badge-red-9plus.png", BUTTON, BUTTON, badge("9+"))


if __name__ == "__main__":
    main()
