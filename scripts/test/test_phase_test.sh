#!/usr/bin/env bash
# The test run's phase (scripts/test-phase.sh) against a stand-in ctest on
# PATH: a run whose suites failed fails, unless at most three failed and
# each passed when run once more (then it passes with its INTERMITTENT
# line); the counts add up either way. The phase once read tee's status
# instead of ctest's, and every red run passed.
set -euo pipefail
phase="$(cd "$(dirname "$0")/.." && pwd)/test-phase.sh"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/vozerudiv-test-phase.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/build/Testing/Temporary"
# The stand-in: the whole run fails $FAILED of $TOTAL suites; the rerun of
# the failed ones passes when $RERUN is "pass".
cat > "$scratch/bin/ctest" <<'STAND_IN'
#!/usr/bin/env bash
if [ "$*" != "${*/--rerun-failed/}" ]; then
  [ "$RERUN" = pass ]
  exit
fi
: > Testing/Temporary/LastTestsFailed.log
for n in $(seq 1 "$FAILED"); do echo "$n:suite_$n" >> Testing/Temporary/LastTestsFailed.log; done
echo "$(( (TOTAL - FAILED) * 100 / TOTAL ))% tests passed, $FAILED tests failed out of $TOTAL"
[ "$FAILED" -eq 0 ] || exit 8
STAND_IN
chmod +x "$scratch/bin/ctest"

source "$(dirname "$0")/table_row.sh"
# name | failed | total | rerun | status wanted | last line wanted | INTERMITTENT wanted
while IFS='|' read -r name failed total rerun want_status want_line want_intermittent; do
  output=$(cd "$scratch/build" && PATH="$scratch/bin:$PATH" FAILED=$failed TOTAL=$total RERUN=$rerun bash -c '
    set -euo pipefail
    source "$1"
    test_jobs=2 failed_log=Testing/Temporary/LastTestsFailed.log phase_output=$(mktemp) at_date=()
    total_passed=0 total_failed=0 status=0
    run_phase "the test phase" || status=$?
    echo "suites: $total_passed passed, $total_failed failed"
    exit "$status"' _ "$phase" 2>&1) && status=0 || status=$?
  result=$(row_status "$want_status" "$status")
  [ "$(printf '%s\n' "$output" | tail -n 1)" = "$want_line" ] || result="last line \"$(printf '%s\n' "$output" | tail -n 1)\", wanted \"$want_line\""
  if printf '%s\n' "$output" | grep -q '^INTERMITTENT:'; then intermittent=yes; else intermittent=no; fi
  [ "$intermittent" = "$want_intermittent" ] || result="INTERMITTENT line: $intermittent, wanted $want_intermittent"
  report_row "$name" "$result" "$output"
done <<'ROWS'
every suite passes|0|5|pass|0|suites: 5 passed, 0 failed|no
two fail, then pass alone|2|5|pass|0|suites: 5 passed, 0 failed|yes
two fail, and fail again|2|5|fail|1|suites: 3 passed, 2 failed|no
five fail: not run again|5|9|pass|1|suites: 4 passed, 5 failed|no
ROWS
exit "$failures"
