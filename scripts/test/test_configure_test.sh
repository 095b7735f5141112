#!/usr/bin/env bash
# The test run's two configures (scripts/test.sh): the packager's, without
# tests, runs beside the build folder's own; either failing ends the run
# before the build with a failing status, the packager's with its log and
# the line that says which build does not configure. A stand-in cmake on
# PATH, a copy of the scripts with a stand-in package installer.
set -euo pipefail
scripts="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/vozerudiv-test-configure.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/repo/scripts" "$scratch/bin"
cp "$scripts/test.sh" "$scripts/common.sh" "$scripts/test-phase.sh" "$scratch/repo/scripts/"
echo 'exit 0' > "$scratch/repo/scripts/install-deps.sh"
# The stand-in: the packager's configure (tests off) takes a while, so that
# the other one ends first; $FAIL names the one that fails. A build writes
# a mark, so that the test sees whether the run got that far.
cat > "$scratch/bin/cmake" <<'STAND_IN'
#!/usr/bin/env bash
case "$*" in
  --build*) touch "$MARKS/built"; exit 0 ;;
  *BUILD_TESTS=OFF*) sleep 1; echo "packager's configure log"; [ "$FAIL" != packager ] ;;
  *) mkdir -p "$VOZERUDIV_BUILD_DIR"; [ "$FAIL" = build ] || touch "$VOZERUDIV_BUILD_DIR/build.ninja"; [ "$FAIL" != build ] ;;
esac
STAND_IN
cat > "$scratch/bin/ctest" <<'STAND_IN'
#!/usr/bin/env bash
echo "100% tests passed, 0 tests failed out of 1"
STAND_IN
chmod +x "$scratch/bin/cmake" "$scratch/bin/ctest"

source "$(dirname "$0")/table_row.sh"
# name | which fails | status wanted (0 or a failure) | built | output wanted
while IFS='|' read -r name fail want_status want_built want_output; do
  marks="$scratch/marks-$fail"
  mkdir -p "$marks"
  # Whatever moment or matrix the run around this test has, the copy runs
  # neither: its stand-ins have no faked clock to run under.
  output=$(env -u VOZERUDIV_AT_DATE PATH="$scratch/bin:$PATH" FAIL=$fail MARKS="$marks" VOZERUDIV_BUILD_DIR="$scratch/build-$fail" \
    VOZERUDIV_NEIGHBOUR=0 VOZERUDIV_DATE_MATRIX=0 VOZERUDIV_JOBS=1 \
    bash "$scratch/repo/scripts/test.sh" 2>&1) && status=0 || status=$?
  if [ -e "$marks/built" ]; then built=yes; else built=no; fi
  result=$(row_status "$want_status" "$status")
  [ "$built" = "$want_built" ] || result="built: $built, wanted $want_built"
  [ -z "$want_output" ] || printf '%s\n' "$output" | grep -q -- "$want_output" || result="no line \"$want_output\""
  report_row "$name" "$result" "$output"
done <<'ROWS'
both configure|none|0|yes|suites: 
the packager's fails|packager|1|no|does not configure
the packager's log is shown|packager|1|no|packager's configure log
the build folder's fails|build|1|no|
ROWS
exit "$failures"
