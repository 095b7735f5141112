# Draws the pictures of the server-settings dialogs and the calendar pop-up
# into the folder given (VozeRudiv/resources/images); pictures already there
# are the ones to keep: copy only the missing ones.
import zlib, struct, math, os, sys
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
def lines(w, h, segs, col, width):
    def pix(x, y):
        d = min(seg_dist(x + .5, y + .5, *s) for s in segs)
        a = max(0, min(1, width / 2 + .5 - d))
        return (*col, int(a * 255))
    return pix
clear = lambda x, y: (0, 0, 0, 0)
png('check.png', 20, 20, lines(20, 20, [(4, 10, 8, 15), (8, 15, 16, 5)], (40, 150, 60), 2.5))
for n in ('empty_18x18.png',): png(n, 18, 18, clear)
png('empty-32x32.png', 32, 32, clear)
png('empty_stat_mini.png', 10, 10, clear)
# The presence lamps (status_*) are draw_avatar_images.py's.
png('empty_18x18_mini.png', 10, 10, clear)
for suffix, col in (('n', (110, 110, 110)), ('o', (60, 60, 60)), ('p', (20, 20, 20))):
    png('plus_%s.png' % suffix, 24, 24, lines(24, 24, [(12, 5, 12, 19), (5, 12, 19, 12)], col, 2.5))
for suffix, col in (('n', (110, 110, 110)), ('o', (190, 40, 30)), ('p', (120, 20, 10)), ('f', (60, 60, 60))):
    png('delete_event_%s.png' % suffix, 24, 24, lines(24, 24, [(7, 7, 17, 17), (17, 7, 7, 17)], col, 2.5))
def ring(w, col, r, width, gap):
    def pix(x, y):
        cx = cy = w / 2
        d = abs(math.hypot(x + .5 - cx, y + .5 - cy) - r)
        ang = math.atan2(y + .5 - cy, x + .5 - cx)
        if -gap < ang < 0: return (0, 0, 0, 0)
        a = max(0, min(1, width / 2 + .5 - d))
        return (*col, int(a * 255))
    return pix
for suffix, col in (('n', (150, 40, 30)), ('o', (200, 50, 40)), ('p', (100, 20, 10)), ('f', (150, 40, 30))):
    png('refresh_%s.png' % suffix, 20, 20, ring(20, col, 6, 2, 1.0))
png('diversion.png', 16, 16, lines(16, 16, [(3, 8, 13, 8), (13, 8, 9, 4), (13, 8, 9, 12)], (60, 110, 180), 2))
png('diversion_background.png', 96, 96,
    lines(96, 96, [(16, 48, 80, 48), (80, 48, 58, 26), (80, 48, 58, 70)], (215, 215, 215), 10))
for frame in range(1, 13):
    def pix(x, y, frame=frame):
        best = (0, 0, 0, 0)
        for i in range(12):
            ang = 2 * math.pi * i / 12 - math.pi / 2
            cx, cy = 16 + 11 * math.cos(ang), 16 + 11 * math.sin(ang)
            d = math.hypot(x + .5 - cx, y + .5 - cy)
            a = max(0, min(1, 2.5 + .5 - d))
            if a > 0:
                age = (frame - 1 - i) % 12
                shade = int(60 + age * 14)
                best = (shade, shade, shade, int(a * 255))
        return best
    png('throbber_%d.png' % frame, 32, 32, pix)
