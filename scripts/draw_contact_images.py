#!/usr/bin/env python3
"""Draws the contact rows' chat button in its looks (a speech bubble), the
edit line's pencil, the contact card's field menu button (a chevron), the calendar button (red while busy, amber when soon
busy), the intercom (a speaker grille) and camp-on (a queue) buttons and the
dial button of each device calls can be made with into the resource folder, with the history buttons' looks and the sign-in
pictures' PNG writer. Standard library only; run it again after changing
the shape."""

import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from draw_history_images import LOOKS, RED, button, phone_glyph  # noqa: E402
from draw_sign_in_images import png, segment_distance  # noqa: E402


def bubble_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    # A rounded box with a tail at its lower left.
    inside = 3 <= x <= 13 and 3.5 <= y <= 10.5
    corner = any(((x - cx) ** 2 + (y - cy) ** 2) > 2.2 ** 2 and abs(x - cx) < 2.2 and abs(y - cy) < 2.2 and
                 (x - cx) * (cx - 8) > 0 and (y - cy) * (cy - 7) > 0
                 for cx, cy in ((5.2, 5.7), (10.8, 5.7), (5.2, 8.3), (10.8, 8.3)))
    tail = segment_distance(x, y, 5.5, 10, 4, 13.5) <= 1.1
    return (inside and not corner) or tail


def calendar_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    frame = 2.5 <= x <= 13.5 and 3.5 <= y <= 13.5 and not (3.7 <= x <= 12.3 and 6.5 <= y <= 12.3)
    rings = any(abs(x - cx) <= 0.8 and 2 <= y <= 5 for cx in (5.5, 10.5))
    days = any(abs(x - cx) <= 0.8 and abs(y - cy) <= 0.8 for cx in (6, 8.5, 11) for cy in (8.3, 10.6))
    return frame or rings or days


def pencil_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    shaft = segment_distance(x, y, 4.5, 11.5, 11.2, 4.8) <= 1.6
    tip = segment_distance(x, y, 3.2, 12.8, 4.5, 11.5) <= 0.9
    return shaft or tip


def intercom_glyph(x, y, s=1.0):
    # A speaker box with its grille.
    x, y = x / s, y / s
    frame = 3 <= x <= 13 and 2.5 <= y <= 13.5 and not (4.3 <= x <= 11.7 and 3.8 <= y <= 12.2)
    grille = any(abs(y - cy) <= 0.6 and 5.5 <= x <= 10.5 for cy in (5.5, 7.5, 9.5))
    return frame or grille


def queue_glyph(x, y, s=1.0):
    # Three waiting heads in a row and an arrow into the line.
    x, y = x / s, y / s
    heads = any(math.hypot(x - cx, y - 9) <= 1.7 for cx in (6.5, 10, 13.5))
    arrow = segment_distance(x, y, 1.5, 9, 4.2, 9) <= 0.7 or segment_distance(x, y, 2.8, 7.4, 4.3, 9) <= 0.7 or \
        segment_distance(x, y, 2.8, 10.6, 4.3, 9) <= 0.7
    return heads or arrow


def envelope_glyph(x, y, s=1.0):
    # A letter: its border and the flap's two lines.
    x, y = x / s, y / s
    border = 2 <= x <= 14 and 4 <= y <= 12.5 and not (3.2 <= x <= 12.8 and 5.2 <= y <= 11.3)
    flap = segment_distance(x, y, 2.5, 4.5, 8, 8.8) <= 0.65 or segment_distance(x, y, 13.5, 4.5, 8, 8.8) <= 0.65
    return border or flap


def call_sms_glyph(x, y, s=1.0):
    # The speech bubble with three dots in it.
    dots = any(math.hypot(x / s - cx, y / s - 7) <= 0.9 for cx in (5.7, 8, 10.3))
    return bubble_glyph(x, y, s) and not dots


def deskphone_glyph(x, y, s=1.0):
    # A handset lying on a base.
    base = 3 * s <= x <= 13 * s and 9 * s <= y <= 13.5 * s
    keys = any(abs(x / s - cx) <= 0.6 and abs(y / s - 11.3) <= 0.6 for cx in (6, 8, 10))
    return (base and not keys) or phone_glyph(x * 1.6, y * 1.6 + 1 * s, s)


def mobile_glyph(x, y, s=1.0):
    x, y = x / s, y / s
    body = 5 <= x <= 11 and 2 <= y <= 14
    screen = 6.2 <= x <= 9.8 and 3.5 <= y <= 11
    return body and not screen


def chevron_left_glyph(x, y, s=1.0):
    # The contact card's field menu button: a "<" pointing at the value.
    x, y = x / s, y / s
    return segment_distance(x, y, 10, 3.5, 5.5, 8) <= 1.2 or segment_distance(x, y, 5.5, 8, 10, 12.5) <= 1.2


def device_glyph(letter):
    # The handset with a small mark of the device kind at its lower right.
    marks = {
        "all": lambda x, y: abs(x - 12.5) <= 0.7 and 9 <= y <= 15 or abs(y - 12) <= 0.7 and 9.5 <= x <= 15.5,
        "fax": lambda x, y: 9.5 <= x <= 15.5 and 10 <= y <= 15 and not (10.5 <= x <= 14.5 and 11 <= y <= 12.5),
        "pbx": lambda x, y: any(math.hypot(x - cx, y - cy) <= 1.2 for cx, cy in ((10.5, 14), (14.5, 14), (12.5, 10.5))),
        "fxs": lambda x, y: 10 <= x <= 15 and abs(y - 12.5) <= 0.7 or abs(x - 12.5) <= 0.7 and 12.5 <= y <= 15,
        "unknown": lambda x, y: abs(math.hypot(x - 12.5, y - 11) - 2) <= 0.7 and y <= 12 or
        math.hypot(x - 12.5, y - 15) <= 0.8,
    }

    def glyph(x, y, s=1.0):
        return phone_glyph(x * 1.25, y * 1.25, s) or marks[letter](x / s, y / s)
    return glyph


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "VozeRudiv/resources/images"
    for look in LOOKS:
        png(folder / f"chat_small_{look}.png", 24, 24, button(bubble_glyph, look, 24))
        png(folder / f"edit_contact_small_{look}.png", 20, 20, button(pencil_glyph, look, 20))
        png(folder / f"chevron_left_{look}.png", 16, 16, button(chevron_left_glyph, look, 16))
    for look in LOOKS:
        png(folder / f"intercom_small_{look}.png", 24, 24, button(intercom_glyph, look, 24))
        png(folder / f"park_small_{look}.png", 24, 24, button(queue_glyph, look, 24))
        png(folder / f"call_message_email_small_{look}.png", 24, 24, button(envelope_glyph, look, 24))
        png(folder / f"call_message_sms_small_{look}.png", 24, 24, button(call_sms_glyph, look, 24))
    # The dial button of each device (GetDeviceShadowIconForType and
    # GetDeviceHoverIconForType name them): "_shadow_n" normal, "_hover_*"
    # the other looks.
    devices = {"device_deskphone": deskphone_glyph, "device_mobile": mobile_glyph}
    for kind in ("all", "fax", "pbx", "fxs", "unknown"):
        devices[f"device_{kind}"] = device_glyph(kind)
    for stem, glyph in devices.items():
        png(folder / f"{stem}_shadow_n.png", 24, 24, button(glyph, "n", 24))
        for look in LOOKS:
            png(folder / f"{stem}_hover_{look}.png", 24, 24, button(glyph, look, 24))
    # The calendar button: red while busy, amber when soon busy.
    for name, colour in (("calendar_busy", RED), ("calendar_soon_busy", (220, 140, 0, 1))):
        for look in LOOKS:
            glyph_colour, background = LOOKS[look]
            if look == "n":
                LOOKS[look] = (colour, background)
            png(folder / f"{name}_{look}.png", 20, 20, button(calendar_glyph, look, 20))
            LOOKS[look] = (glyph_colour, background)


if __name__ == "__main__":
    main()
