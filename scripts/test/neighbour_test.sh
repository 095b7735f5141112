#!/usr/bin/env bash
# The neighbour instance of a test run that is killed (SIGKILL: no trap of
# the run's tells it to stop) ends by itself, signed out, and leaves no
# process and no temporary file behind: not its program, X or sound server,
# nor its sandbox's servers, which run in sessions of their own.
#   neighbour_test.sh BUILD_DIR
set -euo pipefail
export VOZERUDIV_BUILD_DIR="$1"
source "$(cd "$(dirname "$0")/.." && pwd)/common.sh"
folder="$(mktemp -d "${TMPDIR:-/tmp}/vozerudiv-neighbour-test.XXXXXX")"
# Open to the user the neighbour may run as (nobody, when the run is root's).
chmod 755 "$folder"
trap 'bash "$repo_root/scripts/neighbour.sh" stop "$folder/n" >/dev/null 2>&1 || true; rm -rf "$folder"' EXIT

# The processes started under the scratch folder: its path is every one's
# TMPDIR, which the sandbox's servers inherit too.
under() {
  local pid
  for pid in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$pid/environ" | grep -qxF "TMPDIR=$1" && echo "${pid#/proc/} $(tr '\0' ' ' 2>/dev/null <"$pid/cmdline")"
  done
  return 0
}

# The stand-in for a test run: it starts the neighbour, then waits to be killed.
setsid bash -c 'bash "$1" start "$2" >"$3" 2>&1; echo started >>"$3"; exec sleep 600' run \
  "$repo_root/scripts/neighbour.sh" "$folder/n" "$folder/start.txt" &
run=$!
until grep -q '^started$' "$folder/start.txt" 2>/dev/null; do
  kill -0 "$run" 2>/dev/null || { echo "FAIL: the run ended before the neighbour started"; exit 1; }
  sleep 0.2
done
grep -q '^NEIGHBOUR: the program is signed in' "$folder/start.txt" || { echo "FAIL: not signed in:"; cat "$folder/start.txt"; exit 1; }
scratch="$(cat "$folder/n/scratch")"
[ -n "$(under "$scratch")" ] || { echo "FAIL: no process runs under $scratch"; exit 1; }

kill -KILL -- "-$run"
wait "$run" 2>/dev/null || true
# It sees its run gone at its next look; signing out and stopping its sandbox
# take seconds more on a loaded machine.
until=$((SECONDS + 120))
while [ $SECONDS -lt $until ] && { [ -e "$scratch" ] || [ -n "$(under "$scratch")" ]; }; do sleep 0.5; done
failures=0
left="$(under "$scratch")"
[ -z "$left" ] || { echo "FAIL: still running 120 s after the run was killed:"; echo "$left"; failures=1; }
[ ! -e "$scratch" ] || { echo "FAIL: $scratch is still there"; failures=1; }
grep -q '^\[  PASSED  \] 1 test' "$folder/n/output.txt" || { echo "FAIL: it did not end cleanly:"; tail -n 30 "$folder/n/output.txt"; failures=1; }
[ "$failures" -eq 0 ] && echo "ok"
