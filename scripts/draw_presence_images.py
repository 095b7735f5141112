#!/usr/bin/env python3
"""Draws the pictures of the own presence notice and its menu into the
resource folder: the end-time buttons (a clock, red once the end has
passed) and the diversion button (an arrow bent away), dark ink for a light
header and light ink for a dark one, and the presence shortcuts' pictures in
their menu (16) and dialog (32) sizes. Shapes and writing are the menu
pictures' (draw_menu_images.py); run again after changing one. The files are
committed."""
import sys

from draw_menu_images import arrowhead, box, disc, draw, ring, seg, write

DARK = (46, 46, 46)
LIGHT = (236, 236, 236)
RED = (200, 40, 40)
GREEN = (40, 160, 60)
BUTTON = 16
SMALL, BIG = 16, 32
EMPTY_LIST = 96
GREY = (190, 190, 190)


def clock(dx, dy):
    return ring(dx, dy, 0, 0, 9, 2.2) or seg(dx, dy, 0, 0, 0, -6, 2) or seg(dx, dy, 0, 0, 4.5, 2.5, 2)


def diversion(dx, dy):
    # A call that comes in and is bent away to elsewhere.
    path = seg(dx, dy, -9, 7, -3, 7, 2.2) or seg(dx, dy, -3, 7, -3, -4, 2.2) or seg(dx, dy, -3, -4, 5, -4, 2.2)
    return path or arrowhead(dx, dy, 10.5, -4, 6)


def dot(dx, dy):
    return disc(dx, dy, 0, 0, 8)


def car(dx, dy):
    body = box(dx, dy, -10, -1, 10, 5) or (box(dx, dy, -5.5, -6, 5.5, -1) and abs(dx) <= 5.5 - max(0, -dy - 1) * 0.6)
    return (body and not box(dx, dy, -4, -4.5, 4, -1.5)) or disc(dx, dy, -5.5, 6, 2.8) or disc(dx, dy, 5.5, 6, 2.8)


def coffee(dx, dy):
    cup = box(dx, dy, -8, -3, 4, 8) and not box(dx, dy, -6, -3.5, 2, 6)
    handle = ring(dx, dy, 5.5, 2.5, 3, 1.8) and dx > 4
    steam = seg(dx, dy, -4, -10, -3, -6, 1.5) or seg(dx, dy, 0, -10, 1, -6, 1.5)
    return cup or handle or steam


def home(dx, dy):
    roof = seg(dx, dy, -10, -1, 0, -10, 2) or seg(dx, dy, 0, -10, 10, -1, 2)
    walls = box(dx, dy, -7, -2, 7, 10) and not box(dx, dy, -5, 0, 5, 8.2)
    return roof or walls or box(dx, dy, -2, 3, 2, 10)


def office(dx, dy):
    tower = box(dx, dy, -7, -10, 7, 10) and not box(dx, dy, -5.2, -8.2, 5.2, 10.5)
    windows = any(box(dx, dy, x - 1.2, y - 1.2, x + 1.2, y + 1.2) for x in (-2.5, 2.5) for y in (-5, 0, 5))
    return tower or windows


def pizza(dx, dy):
    slice_ = dy >= -9 and dy <= 9 and abs(dx) <= (dy + 9) * 0.5 and not (dy > 7)
    crust = seg(dx, dy, -9, 8, 9, 8, 2.5)
    spots = disc(dx, dy, 0, 0, 1.4) or disc(dx, dy, -2.5, 5, 1.4) or disc(dx, dy, 3, 4, 1.4)
    return (slice_ and not spots) or crust


def plane(dx, dy):
    body = seg(dx, dy, -10, 0, 10, 0, 2.6)
    wings = seg(dx, dy, 1, 0, -4, -9, 2.4) or seg(dx, dy, 1, 0, -4, 9, 2.4)
    tail = seg(dx, dy, -8, 0, -10, -4, 2) or seg(dx, dy, -8, 0, -10, 4, 2)
    return body or wings or tail


def watch(dx, dy):
    strap = box(dx, dy, -3.5, -11, 3.5, 11)
    face = disc(dx, dy, 0, 0, 7)
    hands = seg(dx, dy, 0, 0, 0, -4.5, 1.4) or seg(dx, dy, 0, 0, 3.5, 0, 1.4)
    return (strap or face) and not (disc(dx, dy, 0, 0, 5.5) and not hands)


def unknown(dx, dy):
    hook = ring(dx, dy, 0, -4, 5, 2.2) and not (dx < 0 and dy > -4)
    return hook or seg(dx, dy, 0, 1, 0, 4, 2.2) or disc(dx, dy, 0, 8, 1.6)


def inside(dx, dy, points):
    # Even-odd rule over the polygon's edges.
    hit = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > dy) != (y2 > dy) and dx < x1 + (dy - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def bolt(dx, dy):
    # The shortcut dialog's empty list: a quick choice, a flash.
    return inside(dx, dy, [(3, -11), (-7, 1), (-1, 1), (-4, 11), (7, -2), (1, -2)])


SHORTCUTS = {"available_shortcut_": (dot, GREEN), "busy_shortcut_": (dot, RED), "car_shortcut_": (car, DARK),
             "coffee_shortcut_": (coffee, DARK), "home_shortcut_": (home, DARK), "office_shortcut_": (office, DARK),
             "pizza_shortcut_": (pizza, DARK), "plane_shortcut_": (plane, DARK), "watch_shortcut_": (watch, DARK),
             "ic_shortcut_unknown_": (unknown, DARK)}


def main():
    for tone, ink in (("dark", DARK), ("light", LIGHT)):
        write(f"timed_normal_{tone}.png", draw(clock, BUTTON, ink=ink))
        write(f"timed_expired_{tone}.png", draw(clock, BUTTON, ink=RED))
        write(f"diversion_small_{tone}.png", draw(diversion, BUTTON, ink=ink))
    for stem, (shape, ink) in SHORTCUTS.items():
        write(stem + "small.png", draw(shape, SMALL, ink=ink))
        write(stem + "big.png", draw(shape, BIG, ink=ink))
    write("ic_shortcut_big.png", draw(bolt, EMPTY_LIST, ink=GREY))
    return 0


if __name__ == "__main__":
    sys.exit(main())
