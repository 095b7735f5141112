#!/usr/bin/env bash
# A user's working day in the real program, the long form of the test that
# CI runs short (working_day_program_tests, VozeRudiv/program/app/test/
# working_day_program_test.cpp): the program signed in to a sandbox of its
# own with every service on, on an X server, a session bus and a sound
# server of its own, in a network namespace of its own (run it as root);
# four quarters, each with rounds of calls of every kind (dialled from the
# field, incoming answered, missed, to voicemail, on the desk phone) and a
# quiet stretch, the network lost in the second, the sandbox restarted in
# the third; then the servers in trouble, a stretch each: the list server
# silent, refusing every refresh 481, hung with its connection up, and the
# registrar closing every connection at once (nothing may sign the user
# out but the registrar, nor ask for anything in a loop); at the end File >
# Exit with a call, the chat and the widget open.
#
#   scripts/soak.sh [seconds] [rounds] [quiet] [trouble]   (default 3600 5 600 960)
#
# trouble: each trouble stretch's length, longer than the longest wait
# between two tries (10 min) and the longest connection bound (15 min);
# the short form that every test run has makes each 40 s.
# seconds: the day's length; rounds: rounds of the five kinds of call in
# each quarter (5: 100 calls in the day); quiet: the first quarter's quiet
# stretch at least. It prints the program's resident memory, threads,
# descriptors and log size at the start, after each quarter and at the end,
# what signed the account out or restarted a service, the calls made and
# failed, and a summary block last; it exits with the test's status.
# VOZERUDIV_SOAK_NO_BUILD=1 runs what is built (a build dir of its own:
# VOZERUDIV_BUILD_DIR). Build jobs: VOZERUDIV_JOBS (default: all cores).
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds="${1:-3600}"
rounds="${2:-5}"
quiet="${3:-600}"
trouble="${4:-960}"
for value in "$seconds" "$rounds" "$quiet" "$trouble"; do
  case "$value" in ''|*[!0-9]*) echo "usage: scripts/soak.sh [seconds] [rounds] [quiet] [trouble]" >&2; exit 2 ;; esac
done
[ "$(id -u)" -eq 0 ] || echo "soak: not root: the test needs a network namespace of its own and will skip" >&2
[ -n "${VOZERUDIV_SOAK_NO_BUILD:-}" ] || configure_and_build --target vozerudiv vozerudiv-demo working_day_program_tests
# The suite is compiled into the whole-program tests' bundle.
test_program="$build_dir/test_bundles/program_gui_tests"
[ -x "$test_program" ] || { echo "soak: $test_program is not built" >&2; exit 1; }

output="$(mktemp "${TMPDIR:-/tmp}/vozerudiv-soak.XXXXXX")"
trap 'rm -f "$output"' EXIT
started=$(date -u +%FT%TZ)
status=0
# A bound on the day: its length, five minutes for each round of calls, the
# four trouble stretches with the 11 minutes each may take to come back
# from, and its start and end.
VOZERUDIV_SOAK_SECONDS="$seconds" VOZERUDIV_SOAK_ROUNDS="$rounds" VOZERUDIV_SOAK_QUIET_SECONDS="$quiet" \
  VOZERUDIV_SOAK_TROUBLE_SECONDS="$trouble" TZ=UTC VOZERUDIV_SCREENSHOT_DIR="$build_dir/screenshots" \
  timeout -k 30 $((seconds + quiet + 4 * rounds * 300 + 4 * (trouble + 660) + 600)) \
  "$repo_root/tests/support/gui/run_gui_test.sh" --session-bus -- "$test_program" --gtest_filter='WorkingDay.*' \
  2>&1 | tee "$output" || status=$?

echo
echo "==== soak summary ($started to $(date -u +%FT%TZ)) ===="
echo "asked for: $seconds s, $rounds round(s) of calls a quarter, quiet stretches of at least $quiet s," \
  "trouble stretches of $trouble s"
grep '^soak: ' "$output" | grep -v '^soak: ---- summary' || echo "soak: the test printed no figures"
grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$output" || true
failures=$(grep -c 'Failure$' "$output" || true)
echo "failed checks: $failures; exit status: $status"
exit "$status"
