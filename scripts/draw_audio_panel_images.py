#!/usr/bin/env python3
"""Draws the audio panel's pictures (microphone, speaker and headset levels,
the call-control devices, the volume slider's thumb) into the
resource folder, in both themes: "light" marks for a dark branding, "dark"
marks for a light one. Plain shapes, anti-aliased; run again after changing
one. The files are committed."""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The devices look as they do in the device menu, at the button's size.
import draw_menu_images as menu  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "VozeRudiv", "resources", "images")
SIZE = 24
INK = {"light": (245, 245, 245), "dark": (46, 46, 46)}
LEVELS = ["zero", "one", "two", "three"]


def capsule(dx, dy, x0, y0, y1, r):
    """A vertical stadium from (x0, y0) to (x0, y1) of radius r."""
    cy = min(max(dy, y0), y1)
    return (dx - x0) ** 2 + (dy - cy) ** 2 <= r * r


def ring(dx, dy, cx, cy, r, width):
    d = math.hypot(dx - cx, dy - cy)
    return abs(d - r) <= width / 2


def microphone(dx, dy, crossed):
    body = capsule(dx, dy, 0, -6, -1, 3.2)
    cradle = ring(dx, dy, 0, -2, 6, 1.6) and dy > -2
    stem = abs(dx) <= 0.8 and 4 <= dy <= 8
    foot = abs(dx) <= 4 and 7.5 <= dy <= 9
    shape = body or cradle or stem or foot
    if crossed:
        # A slash from top left to bottom right, with a gap beside it.
        d = (dx - dy) / math.sqrt(2)
        if abs(d) <= 1.2 and abs(dx) <= 9 and abs(dy) <= 9:
            return True
        if abs(d) <= 2.4:
            return False
    return shape


def speaker(dx, dy, level):
    box = -9 <= dx <= -5 and abs(dy) <= 3
    cone = -5 <= dx <= -1 and abs(dy) <= 3 + (dx + 5) * 1.3
    shape = box or cone
    if level == 0:
        # Silence: a small cross where the sound would be.
        d1, d2 = abs((dx - 5) - dy), abs((dx - 5) + dy)
        return shape or ((d1 <= 1.3 or d2 <= 1.3) and abs(dx - 5) <= 3.5 and abs(dy) <= 3.5)
    for n in range(level):
        r = 3.5 + 3 * n
        if ring(dx, dy, -1, 0, r, 1.5) and dx > -1 and abs(dy) < r * 0.8:
            return True
    return shape


def headset(dx, dy, level):
    band = ring(dx, dy, 0, 0, 8, 1.6) and dy <= 0
    cups = 6 <= abs(dx) <= 9.5 and 0 <= dy <= 6
    shape = band or cups
    if level == 0:
        d1, d2 = abs(dx - (dy - 6)), abs(dx + (dy - 6))
        return shape or ((d1 <= 1.2 or d2 <= 1.2) and abs(dx) <= 2.5 and abs(dy - 6) <= 2.5)
    for n in range(level):
        x = -3 + 3 * n
        height = 2 + 2 * n
        if x - 0.9 <= dx <= x + 0.9 and 9 - height <= dy <= 9:
            return True
    return shape


def unknown_device(dx, dy):
    outline = (abs(dx) <= 6 and abs(dy) <= 10) and not (abs(dx) <= 4.5 and abs(dy) <= 8.5)
    hook = ring(dx, dy, 0, -3, 2.6, 1.5) and not (dx < 0 and dy > -3)
    neck = abs(dx) <= 0.8 and -0.5 <= dy <= 2
    dot = dx * dx + (dy - 5) ** 2 <= 1.3
    return outline or hook or neck or dot


def thumb(dx, dy):
    return dx * dx + dy * dy <= 6.5 ** 2


def png(pixels, size):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def draw(shape, theme, state, size=SIZE, unit=None):
    """Each state over the shape: hover a faint disc behind it, pressed a
    stronger one, focused a ring, disabled half-transparent ink. Shapes drawn
    on a square of `unit` (the menu's) scale to the picture's size."""
    ink = INK[theme]
    scale = (unit or size) / size
    back = (255, 255, 255) if theme == "light" else (0, 0, 0)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            cover = 0
            for sy in range(4):
                for sx in range(4):
                    dx = (x + (sx + 0.5) / 4 - size / 2) * scale
                    dy = (y + (sy + 0.5) / 4 - size / 2) * scale
                    cover += shape(dx, dy)
            a = cover / 16
            dxc, dyc = x + 0.5 - size / 2, y + 0.5 - size / 2
            dist = math.hypot(dxc, dyc)
            under = 0.0
            if state == "o" and dist <= size / 2 - 0.5:
                under = 0.18
            elif state == "p" and dist <= size / 2 - 0.5:
                under = 0.32
            elif state == "f" and abs(dist - (size / 2 - 1.2)) <= 0.8:
                under = 0.6
            if state == "d":
                a *= 0.4
            alpha = a + under * (1 - a)
            if alpha <= 0:
                row += [0, 0, 0, 0]
                continue
            colour = [round((ink[i] * a + back[i] * under * (1 - a)) / alpha) for i in range(3)]
            row += colour + [round(alpha * 255)]
        rows.append(row)
    return png(rows, size)


DEVICES = {"desktop": menu.desktop, "deskphone": menu.deskphone, "mobile": menu.mobile, "tablet": menu.tablet,
           "dec": menu.cordless, "pbx": menu.pbx, "3rdparty": menu.third_party}


# The classic device kinds: the button shows them at the device menu's size,
# and the menu's entry is the normal picture of the dark set. (The unknown
# device has the button's large picture.)
CLASSIC = {"desktop": menu.desktop, "deskphone": menu.deskphone, "mobile": menu.mobile, "all": menu.all_phones,
           "fxs": menu.analog, "pbx": menu.pbx, "fax": menu.fax}
CLASSIC_SIZE = menu.MENU


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(data)


def main():
    for theme in INK:
        for state in "nopfd":
            write(f"mute_mic_small_{theme}_{state}.png", draw(lambda dx, dy: microphone(dx, dy, False), theme, state))
            write(f"unmute_mic_small_{theme}_{state}.png", draw(lambda dx, dy: microphone(dx, dy, True), theme, state))
            write(f"device_large_unknown_01_{theme}_{state}.png", draw(unknown_device, theme, state))
            write(f"device_large_call_handle_01_{theme}_{state}.png", draw(menu.handset, theme, state))
            for stem, shape in CLASSIC.items():
                write(f"device_{stem}_{theme}_{state}.png", draw(shape, theme, state, CLASSIC_SIZE, menu.UNIT))
            for stem, shape in DEVICES.items():
                for kind in (1, 2, 3):
                    write(f"device_large_{stem}_0{kind}_{theme}_{state}.png",
                          draw(menu.with_badge(shape, kind), theme, state))
        for level, word in enumerate(LEVELS):
            for state in "nopf":
                write(f"speaker_level_{word}_{theme}_{state}.png",
                      draw(lambda dx, dy, l=level: speaker(dx, dy, l), theme, state))
                write(f"headset_level_{word}_{theme}_{state}.png",
                      draw(lambda dx, dy, l=level: headset(dx, dy, l), theme, state))
        for state in "np":
            write(f"volume_slider_{theme}_{state}.png", draw(thumb, theme, "n" if state == "n" else "p", 16))
    return 0


if __name__ == "__main__":
    sys.exit(main())
