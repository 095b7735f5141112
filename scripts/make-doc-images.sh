#!/usr/bin/env bash
# Makes the user pages' pictures from the running program.
usage() {
  cat <<'USAGE'
usage: scripts/make-doc-images.sh [--short] [--out DIR] [--no-build]

Makes the pictures of the user pages (docs/images/*.png) from the running
program: builds the program and the tests that drive it (scripts/common.sh),
runs each test that reaches a picture's state (the sandbox, the program and
Xvfb are the tests' own, and each test ends what it started), its
screenshots in a temporary folder, and copies each picture to
docs/images/<picture>.png. Which test and screenshot make which picture is
the table scripts/doc-images.list.

  --short     only the table's rows marked "short" (what CI runs: the
              DocImages.Short test)
  --out DIR   the pictures to DIR instead of docs/images
  --no-build  use the build as it is (the build folder of scripts/common.sh)

Exits 1 when a picture could not be made (its test's output is printed).
USAGE
}
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=common.sh
source "$here/common.sh"

short=()
out="$repo_root/docs/images"
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --short) short=(--short); shift ;;
    --out) [ $# -ge 2 ] || { usage >&2; exit 2; }; out="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "make-doc-images: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done

if [ "$build" = 1 ]; then
  # The first run configures the build; then only the targets it knows of
  # (the mail client's add-in needs Evolution's development files).
  [ -f "$build_dir/build.ninja" ] || configure_and_build --target vozerudiv
  known="$(ninja -C "$build_dir" -t targets all | cut -d: -f1)"
  targets=()
  for target in $(awk '$1 == "build" { $1 = ""; print }' "$here/doc-images.list"); do
    if grep -qx "$target" <<<"$known"; then targets+=("$target"); fi
  done
  configure_and_build --target "${targets[@]}"
fi
exec python3 "$here/doc_images.py" make --build "$build_dir" --out "$out" "${short[@]}"
