#!/usr/bin/env python3
"""What the heap grew by between two dumps of heap_census (the call soak's
preload library): the stacks whose live bytes grew most, their frames named
through addr2line.

  heap_census_diff.py BEFORE AFTER [--top N] [--referrers STACK[,STACK...]]
                      [--by-frame REGEX]

--by-frame: the growth summed by the first frame of each stack whose name
matches REGEX (say 'gui::|mdl::'): which of the program's own functions the
heap grew under, when it grew by many small stacks.

--referrers (dumps taken with HEAP_CENSUS_GRAPH set): for the blocks of
those stacks in AFTER, the stacks of the blocks pointing at them, leaving out
the listed stacks themselves (the parts of one object); a block nothing else
points at is held by no one, a leak.
"""
import argparse
import bisect
import collections
import re
import subprocess


def load(path):
    stacks, maps, blocks = {}, [], []
    with open(path) as f:
        for line in f:
            p = line.split()
            if not p:
                continue
            if p[0] == 'S':
                stacks[int(p[3])] = (int(p[1]), int(p[2]), [int(x, 16) for x in p[4:]])
            elif p[0] == 'M' and len(p) >= 7:
                start, end = (int(x, 16) for x in p[1].split('-'))
                maps.append((start, end, int(p[3], 16), p[6]))
            elif p[0] == 'B':
                blocks.append((int(p[1], 16), int(p[2]), int(p[3]), [int(x, 16) for x in p[4:]]))
    return stacks, maps, blocks


class Namer:
    def __init__(self, maps):
        self.maps = maps
        self.base = {}
        for start, _, offset, path in maps:
            if offset == 0 and path not in self.base:
                self.base[path] = start
        self.names = {}

    def where(self, addr):
        for start, end, _, path in self.maps:
            if start <= addr < end:
                return path, addr - self.base.get(path, start)
        return None, addr

    def resolve(self, addresses):
        wanted = collections.defaultdict(set)
        for a in addresses:
            path, offset = self.where(a - 1)  # the call, not the return address
            if path and path.startswith('/'):
                wanted[path].add(offset)
        for path, offsets in wanted.items():
            offsets = sorted(offsets)
            out = subprocess.run(['addr2line', '-a', '-f', '-C', '-i', '-e', path] + [hex(o) for o in offsets],
                                 capture_output=True, text=True).stdout.splitlines()
            current, frames, i = None, [], 0

            def keep():
                if current is not None:
                    self.names[(path, current)] = ' <- '.join(frames)

            while i < len(out):
                if out[i].startswith('0x'):
                    keep()
                    current, frames, i = int(out[i], 16), [], i + 1
                    continue
                location = out[i + 1] if i + 1 < len(out) else '?'
                frames.append(out[i][:100] + ' ' + location.rsplit('/', 2)[-1] if location != '??:?' else out[i][:100])
                i += 2
            keep()

    def name(self, addr):
        path, offset = self.where(addr - 1)
        return self.names.get((path, offset), '%s+%#x' % (path, offset))


def referrers(blocks, targets):
    blocks.sort()
    starts = [b[0] for b in blocks]

    def owner(addr):
        i = bisect.bisect_right(starts, addr) - 1
        return i if i >= 0 and addr < blocks[i][0] + max(blocks[i][1], 1) else None

    pointed_by = collections.defaultdict(set)
    for i, b in enumerate(blocks):
        for word in b[3]:
            j = owner(word)
            if j is not None and j != i:
                pointed_by[j].add(i)
    for stack in sorted(targets):
        held, tally, n = 0, collections.Counter(), 0
        for j, b in enumerate(blocks):
            if b[2] != stack:
                continue
            n += 1
            outside = [i for i in pointed_by[j] if blocks[i][2] not in targets]
            held += bool(outside)
            tally.update((blocks[i][2], blocks[i][1]) for i in outside)
        print('stack %d: %d blocks, %d pointed at from outside, %d by nothing' % (stack, n, held, n - held))
        for (s, size), count in tally.most_common(10):
            print('   %d from stack %d (blocks of %d bytes)' % (count, s, size))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('before')
    parser.add_argument('after')
    parser.add_argument('--top', type=int, default=20)
    parser.add_argument('--referrers', default='')
    parser.add_argument('--by-frame', default='')
    args = parser.parse_args()
    before, _, _ = load(args.before)
    after, maps, blocks = load(args.after)
    rows = []
    for sid, (size, count, frames) in after.items():
        old_size, old_count = before.get(sid, (0, 0, None))[:2]
        if size != old_size or count != old_count:
            rows.append((size - old_size, count - old_count, sid, frames))
    for sid, (size, count, frames) in before.items():
        if sid not in after:
            rows.append((-size, -count, sid, frames))
    rows.sort(key=lambda r: -r[0])
    print('live bytes: %d before, %d after, %+d over %d stacks' % (
        sum(v[0] for v in before.values()), sum(v[0] for v in after.values()), sum(r[0] for r in rows), len(rows)))
    namer = Namer(maps)
    if args.by_frame:
        wanted = re.compile(args.by_frame)
        grown = [r for r in rows if r[0] > 0]
        namer.resolve(a for r in grown for a in r[3])
        sums = collections.defaultdict(lambda: [0, 0])
        for size, count, _, frames in grown:
            key = next((namer.name(a) for a in frames if wanted.search(namer.name(a))), '(none of its frames)')
            sums[key][0] += size
            sums[key][1] += count
        for key, (size, count) in sorted(sums.items(), key=lambda kv: -kv[1][0])[:args.top]:
            print('%+10d bytes %+8d blocks  %s' % (size, count, key[:200]))
        return
    top = rows[:args.top]
    namer.resolve(a for r in top for a in r[3])
    for size, count, sid, frames in top:
        print('\n%+d bytes, %+d blocks (stack %d)' % (size, count, sid))
        for a in frames:
            print('   ' + namer.name(a))
    if args.referrers:
        print()
        referrers(blocks, set(int(x) for x in args.referrers.split(',')))


if __name__ == '__main__':
    main()
