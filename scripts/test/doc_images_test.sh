#!/usr/bin/env bash
# The pages' pictures (scripts/doc-images.list): every picture a page links
# is made by a test that exists; the check finds a page's picture nobody
# makes and a case nobody wrote; the short form writes real pictures of the
# program's windows; the picture check refuses what is no window's picture.
#   doc_images_test.sh <build folder>
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# 1. This tree: every linked picture is made, every test named is there.
python3 "$here/doc_images.py" check --build "$build" || fail "the pages and the list disagree (above)"

# 2. A tree of a page linking a picture the list does not make and a list
# naming a case no source defines: both are told, and nothing else.
tree="$scratch/tree"
mkdir -p "$tree/docs/images" "$tree/src"
printf '# Top\n\n![made](docs/images/made.png)\n![unmade](docs/images/unmade.png)\n' > "$tree/README.md"
printf '# Page\n\n![again](images/unmade.png) ![web](https://example.org/x.png)\n' > "$tree/docs/page.md"
printf 'TEST_F(Suite, Written) {}\n' > "$tree/src/a_test.cpp"
cat > "$tree/list" <<'LIST'
made     t.Suite  Written   shot
other    t.Suite  Unwritten shot  short
whole    t.Whole  -         run/shot.png
LIST
expected="README.md:4: links docs/images/unmade.png, which list does not make
docs/page.md:3: links docs/images/unmade.png, which list does not make
list:2: no test source defines Suite.Unwritten
list:3: no CMakeLists.txt adds the test t.Whole"
status=0
found="$(python3 "$here/doc_images.py" check --tree "$tree" --list "$tree/list")" || status=$?
[ "$status" = 1 ] || fail "the faulty tree's check exited $status"
[ "$found" = "$expected" ] || fail "the faulty tree's check said:
$found
instead of:
$expected"

# 3. The short form: its pictures written, each a picture of a window.
out="$scratch/pictures"
VOZERUDIV_BUILD_DIR="$build" bash "$here/make-doc-images.sh" --short --no-build --out "$out" \
  || fail "the short form could not make its pictures (above)"
mapfile -t short < <(awk '!/^#/ && $1 != "build" && $5 == "short" { print $1 ".png" }' "$here/doc-images.list")
[ "${#short[@]}" -gt 0 ] || fail "the list marks no picture short"
made="$(cd "$out" 2>/dev/null && ls | sort | tr '\n' ' ')"
wanted="$(printf '%s\n' "${short[@]}" | sort | tr '\n' ' ')"
[ "$made" = "$wanted" ] || fail "the short form wrote ${made:-nothing}, not $wanted"
for picture in "${short[@]}"; do
  [ -f "$out/$picture" ] && python3 "$here/doc_images.py" inspect "$out/$picture" || fail "$picture"
done

# 4. What is no window's picture is refused.
python3 - "$scratch" <<'PY'
import struct, sys, zlib
def png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(pixel(x, y) for x in range(width)) for y in range(height))
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
folder = sys.argv[1]
png(folder + "/one-colour.png", 400, 300, lambda x, y: b"\x20\x40\x60")
png(folder + "/tiny.png", 60, 20, lambda x, y: bytes([x * 4, y * 12, (x * y) & 0xff]))
png(folder + "/window.png", 400, 300, lambda x, y: bytes([x & 0xff, y & 0xff, (x ^ y) & 0xff]))
with open(folder + "/text.png", "w") as f:
    f.write("not a picture\n")
PY
for bad in one-colour tiny text; do
  if python3 "$here/doc_images.py" inspect "$scratch/$bad.png"; then fail "$bad.png passed as a window's picture"; fi
done
python3 "$here/doc_images.py" inspect "$scratch/window.png" || fail "a window's picture was refused"

[ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "doc images: all held"
