#!/usr/bin/env python3
"""Draws the pictures of the call-control device menu (one per kind of
device, in the sizes the menu shows: the classic names, the registered
devices and the three sub-types of each kind) and of the main window's tool
bar (a picture and a disabled one per tool) into the resource folder. Plain
shapes, anti-aliased, dark ink for the light menus and tool bar; run again
after changing one. The files are committed."""
import math
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "VozeRudiv", "resources", "images")
INK = (46, 46, 46)
# Shapes are drawn on a 24-unit square centred on 0; smaller pictures scale.
UNIT = 24


# ---- Shape parts (each answers "is this point inside") ----

def seg(dx, dy, x0, y0, x1, y1, width):
    vx, vy = x1 - x0, y1 - y0
    length2 = vx * vx + vy * vy
    t = 0 if length2 == 0 else max(0.0, min(1.0, ((dx - x0) * vx + (dy - y0) * vy) / length2))
    px, py = x0 + t * vx, y0 + t * vy
    return (dx - px) ** 2 + (dy - py) ** 2 <= (width / 2) ** 2


def box(dx, dy, x0, y0, x1, y1):
    return x0 <= dx <= x1 and y0 <= dy <= y1


def frame(dx, dy, x0, y0, x1, y1, width):
    return box(dx, dy, x0, y0, x1, y1) and not box(dx, dy, x0 + width, y0 + width, x1 - width, y1 - width)


def disc(dx, dy, cx, cy, r):
    return (dx - cx) ** 2 + (dy - cy) ** 2 <= r * r


def ring(dx, dy, cx, cy, r, width):
    return abs(math.hypot(dx - cx, dy - cy) - r) <= width / 2


# ---- Devices ----

def desktop(dx, dy):
    screen = frame(dx, dy, -9.5, -8, 9.5, 4.5, 1.8)
    stand = box(dx, dy, -1, 4.5, 1, 7.5)
    foot = box(dx, dy, -5, 7.5, 5, 9)
    return screen or stand or foot


def deskphone(dx, dy):
    handset = seg(dx, dy, -8, -6, 8, -6, 3.2) or box(dx, dy, -9.5, -7, -6, -3) or box(dx, dy, 6, -7, 9.5, -3)
    base = frame(dx, dy, -7, -1, 7, 9, 1.8)
    keys = any(disc(dx, dy, x, y, 1) for x in (-3, 0, 3) for y in (2.5, 6))
    return handset or base or keys


def mobile(dx, dy):
    return frame(dx, dy, -5.5, -10, 5.5, 10, 1.8) or disc(dx, dy, 0, 6.8, 1.3)


def tablet(dx, dy):
    return frame(dx, dy, -8.5, -10, 8.5, 10, 1.8) or disc(dx, dy, 0, 6.8, 1.3)


def cordless(dx, dy):
    body = frame(dx, dy, -4.5, -6, 4.5, 10, 1.8)
    aerial = box(dx, dy, 1.5, -10.5, 3.2, -6)
    keys = any(disc(dx, dy, x, y, 0.9) for x in (-1.6, 1.6) for y in (2, 5.5))
    return body or aerial or keys


def all_phones(dx, dy):
    return (frame(dx, dy, -10, -9, 1, 1, 1.6) or frame(dx, dy, 3, -9, 10, 5, 1.6) or
            frame(dx, dy, -7, 3.5, 1, 10, 1.6))


def analog(dx, dy):
    # The old telephone: a handset over a wide body with a dial.
    handset = seg(dx, dy, -7.5, -6.5, 7.5, -6.5, 3.4) or disc(dx, dy, -8, -4.5, 2.2) or disc(dx, dy, 8, -4.5, 2.2)
    body = (box(dx, dy, -8, -1, 8, 9) and abs(dx) <= 8 - (9 - dy) * 0.25) and not disc(dx, dy, 0, 4, 3.2)
    dial = ring(dx, dy, 0, 4, 3.2, 1.2) and not box(dx, dy, -8, -1, 8, 9) or disc(dx, dy, 0, 4, 1)
    return handset or body or dial


def pbx(dx, dy):
    rack = frame(dx, dy, -9, -9, 9, 9, 1.8)
    shelves = any(box(dx, dy, -9, y, 9, y + 1.4) for y in (-3.5, 2.5))
    lights = any(disc(dx, dy, 5.5, y, 1.1) for y in (-6.2, -0.5, 5.7))
    return rack or shelves or lights


def fax(dx, dy):
    paper = frame(dx, dy, -5, -10, 5, -1, 1.5)
    lines = any(box(dx, dy, -3, y, 3, y + 1) for y in (-7.5, -5))
    body = frame(dx, dy, -9.5, -2, 9.5, 9, 1.8)
    keys = any(disc(dx, dy, x, 5.5, 1) for x in (2.5, 6))
    return paper or lines or body or keys


def third_party(dx, dy):
    # A plug: the kind of device some other system brings.
    prongs = box(dx, dy, -4.5, -10, -2.5, -4) or box(dx, dy, 2.5, -10, 4.5, -4)
    head = box(dx, dy, -7, -4, 7, 3) and not (dy > 0 and abs(dx) > 7 - (dy) * 1.2)
    cable = box(dx, dy, -1.2, 3, 1.2, 10)
    return prongs or head or cable


def unknown(dx, dy):
    outline = frame(dx, dy, -6, -10, 6, 10, 1.5)
    hook = ring(dx, dy, 0, -3, 2.6, 1.5) and not (dx < 0 and dy > -3)
    neck = abs(dx) <= 0.8 and -0.5 <= dy <= 2
    dot = disc(dx, dy, 0, 5, 1.15)
    return outline or hook or neck or dot


def handset(dx, dy):
    # A telephone handset, slanted: the "this device takes the call" mark.
    c, s = math.cos(math.radians(-40)), math.sin(math.radians(-40))
    u, v = dx * c - dy * s, dx * s + dy * c
    grip = seg(u, v, -6, -2.5, 6, -2.5, 3.4)
    ear = box(u, v, -9.5, -3.5, -5.5, 2.5)
    mouth = box(u, v, 5.5, -3.5, 9.5, 2.5)
    return grip or ear or mouth


def with_badge(shape, kind):
    """Sub-type 2 carries a round badge, sub-type 3 a square one, at the
    bottom right, cut free of the device."""
    if kind == 1:
        return shape

    def drawn(dx, dy):
        if kind == 2:
            mark, clear = disc(dx, dy, 7.5, 7.5, 3.2), disc(dx, dy, 7.5, 7.5, 5)
        else:
            mark, clear = box(dx, dy, 4.5, 4.5, 10.5, 10.5), box(dx, dy, 3, 3, 12, 12)
        return mark or (shape(dx, dy) and not clear)

    return drawn


# ---- Tools ----

def home(dx, dy):
    roof = seg(dx, dy, -10, -1, 0, -10, 2) or seg(dx, dy, 0, -10, 10, -1, 2)
    walls = frame(dx, dy, -7, -3, 7, 10, 1.8) and not (box(dx, dy, -7, -10, 7, -1) and abs(dx) < 10 + dy)
    door = box(dx, dy, -2, 3, 2, 10)
    return roof or walls or door


def profile(dx, dy):
    head = disc(dx, dy, 0, -4.5, 4.5)
    shoulders = disc(dx, dy, 0, 12, 9.5) and dy <= 10 and not disc(dx, dy, 0, -4.5, 6)
    return head or shoulders


def inbox(dx, dy):
    tray = frame(dx, dy, -10, -2, 10, 9, 1.8)
    dip = box(dx, dy, -4.5, -2, 4.5, 3) and not box(dx, dy, -2.7, -2, 2.7, 1.2)
    arrow = box(dx, dy, -1, -11, 1, -4) or (abs(dx) <= (-1.5 - dy) * 0.9 and -6 <= dy <= -1.5)
    tray_open = tray and not box(dx, dy, -8.2, -2.5, 8.2, -0.2)
    return tray_open or (dip and dy >= -0.2) or arrow


def contact(dx, dy):
    head = disc(dx, dy, -3, -4.5, 4)
    shoulders = disc(dx, dy, -3, 11, 8.5) and dy <= 10 and not disc(dx, dy, -3, -4.5, 5.5)
    plus = box(dx, dy, 5.5, -4.5, 11, -2.5) or box(dx, dy, 7.25, -6.5, 9.25, -0.5)
    return ((head or shoulders) and not box(dx, dy, 4, -8, 12, 1)) or plus


def calendar(dx, dy, grid):
    sheet = frame(dx, dy, -9.5, -7, 9.5, 10, 1.8)
    band = box(dx, dy, -9.5, -7, 9.5, -3)
    rings = box(dx, dy, -6, -10, -4, -5) or box(dx, dy, 4, -10, 6, -5)
    if grid:
        marks = any(box(dx, dy, x - 1.2, y - 1.2, x + 1.2, y + 1.2) for x in (-5, 0, 5) for y in (1, 6))
    else:
        marks = disc(dx, dy, 0, 3.5, 3.2)
    return sheet or band or rings or marks


def arrowhead(dx, dy, x, y, length):
    """A head pointing right with its tip at (x, y)."""
    return x - length <= dx <= x and abs(dy - y) <= (x - dx) * 0.75


def routing(dx, dy):
    # One call in, two ways on: a fork of arrows.
    trunk = seg(dx, dy, -10, 3, -3, 3, 2)
    upper = seg(dx, dy, -3, 3, 2, -5, 2) or seg(dx, dy, 2, -5, 5, -5, 2)
    lower = seg(dx, dy, -3, 3, 5, 3, 2)
    return trunk or upper or lower or arrowhead(dx, dy, 10.5, -5, 5.5) or arrowhead(dx, dy, 10.5, 3, 5.5)


# ---- Writing ----

def png(pixels, size):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def draw(shape, size, disabled=False, ink=INK):
    scale = UNIT / size
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            cover = 0
            for sy in range(4):
                for sx in range(4):
                    dx = (x + (sx + 0.5) / 4 - size / 2) * scale
                    dy = (y + (sy + 0.5) / 4 - size / 2) * scale
                    cover += bool(shape(dx, dy))
            alpha = cover / 16 * (0.4 if disabled else 1)
            row += list(ink) + [round(alpha * 255)] if alpha > 0 else [0, 0, 0, 0]
        rows.append(row)
    return png(rows, size)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(data)


MENU = 16
TOOL = 24


def main():
    classic = {"desktop": desktop, "deskphone": deskphone, "mobile": mobile, "all": all_phones, "fxs": analog,
               "pbx": pbx, "unknown": unknown, "fax": fax}
    # device_<kind>_dark_n.png, the classic entries' pictures, are the normal
    # state of the audio panel's classic button sets: draw_audio_panel_images.py
    # draws them with the other states. The unknown device's is the menu's own.
    write("device_unknown_dark_n.png", draw(unknown, MENU))
    for stem in ("deskphone", "mobile"):
        write(f"device_{stem}_n.png", draw(classic[stem], MENU))
    write("device_call_handle_01_dark_n.png", draw(handset, MENU))
    kinds = {"desktop": desktop, "deskphone": deskphone, "mobile": mobile, "tablet": tablet, "dec": cordless,
             "pbx": pbx, "3rdparty": third_party}
    for stem, shape in kinds.items():
        for kind in (1, 2, 3):
            write(f"device_{stem}_0{kind}_dark_n.png", draw(with_badge(shape, kind), MENU))
    tools = {"tb_home": home, "tb_profile": profile, "tb_inbox": inbox, "tb_contact": contact,
             "tb_meets": lambda dx, dy: calendar(dx, dy, False), "tb_routing": routing}
    for stem, shape in tools.items():
        write(f"{stem}.png", draw(shape, TOOL))
        write(f"{stem}_d.png", draw(shape, TOOL, True))
    future = lambda dx, dy: calendar(dx, dy, True)
    write("top-calendar_n.png", draw(future, TOOL))
    write("top-calendar_d.png", draw(future, TOOL, True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
