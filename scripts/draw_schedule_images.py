# Draws the pictures of the future-presences dialog (month buttons, today,
# the calendar pictures) into the folder given (VozeRudiv/resources/images).
import math, os, struct, sys, zlib
out = sys.argv[1]
def png(name, w, h, pix):
    raw = b''.join(b'\x00' + b''.join(bytes(pix(x, y)) for x in range(w)) for y in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) + \
        chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(os.path.join(out, name), 'wb').write(data)
def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))
def lines(segs, col, width):
    def pix(x, y):
        d = min(seg_dist(x + .5, y + .5, *s) for s in segs)
        a = max(0, min(1, width / 2 + .5 - d))
        return (*col, int(a * 255))
    return pix
def calendar(w, inset, width, with_day):
    # A page: its frame, the bar of its binding and, for "today", a day.
    a, b = inset, w - inset
    top = a + (b - a) * 0.28
    segs = [(a, a, b, a), (b, a, b, b), (b, b, a, b), (a, b, a, a), (a, top, b, top)]
    if with_day:
        c = (a + b) / 2
        segs += [(c - (b - a) * 0.12, top + (b - top) * 0.5, c + (b - a) * 0.12, top + (b - top) * 0.5)]
    return segs
states = (('n', (110, 110, 110)), ('o', (60, 60, 60)), ('p', (20, 20, 20)), ('f', (60, 60, 60)))
for suffix, col in states:
    png('arrow_left_%s.png' % suffix, 24, 24, lines([(14, 6, 8, 12), (8, 12, 14, 18)], col, 2.5))
    png('arrow_right_%s.png' % suffix, 24, 24, lines([(10, 6, 16, 12), (16, 12, 10, 18)], col, 2.5))
    png('today_%s.png' % suffix, 24, 24, lines(calendar(24, 5, 2, True), col, 2))
png('ic_calendar_big.png', 96, 96, lines(calendar(96, 16, 8, False), (215, 215, 215), 8))
png('ic_calendar_gray_small.png', 18, 18, lines(calendar(18, 3, 1.5, False), (140, 140, 140), 1.5))
