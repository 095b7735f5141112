#!/usr/bin/env bash
# Another instance of the program, signed in beside a test run, as on a
# machine where a user's program runs while the tests run (the suites must
# pass beside it: the ports they choose, the RPC and headset listeners, the
# sandboxes, the X and sound servers of their own):
#
#   scripts/neighbour.sh start FOLDER     starts it and waits until it is signed in (or says why not)
#   scripts/neighbour.sh stop FOLDER      tells it to end and says how it ended
#
# It is alice's program against a sandbox of its own, on an X server, a
# session bus and a sound server of its own, with its own profile and HOME
# under FOLDER: the disabled GoogleTest case DISABLED_Neighbour of
# calls_end_to_end_tests (VozeRudiv/program/app/test/neighbour_program_test.cpp),
# run through run_gui_test.sh, so it is set up as every program test's
# program is. As root it runs as the user "nobody" (another user, as on a
# shared machine) when that user can read the build and the sources; else,
# and for any other user, as the user running the tests.
#
# Every line it prints starts with "NEIGHBOUR:"; a neighbour that could not
# sign in is said so, and the start still exits 0: the suites then run
# without one, and the line says so. It ends by itself, signing out, once
# the process that ran the start (the test run) has ended, however it
# ended, and leaves none of its temporary files. The build folder: VOZERUDIV_BUILD_DIR
# (build/). Ends only the processes it started (its own process group).
set -euo pipefail
source "$(dirname "$0")/common.sh"

command="${1:-}"
folder="${2:-}"
[ -n "$command" ] && [ -n "$folder" ] || { echo "usage: $0 start|stop FOLDER" >&2; exit 2; }
program="$build_dir/VozeRudiv/program/app/test/calls_end_to_end_tests"

say() { echo "NEIGHBOUR: $*"; }
# A process's start in clock ticks since boot (empty once it has ended):
# with its number, what tells it from a later process given the same
# number (on a busy machine every number is given out again within a
# minute).
start_time_of() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | awk '$1 != "Z" { print $20 }'; }
still_runs() { [ -n "$2" ] && [ "$(start_time_of "$1")" = "$2" ]; }

# The user it runs as, and the command prefix that makes it so.
as_user=()
user_name="$(id -un)"
choose_user() {
  [ "$(id -u)" -eq 0 ] || return 0
  command -v setpriv >/dev/null || return 0
  id nobody >/dev/null 2>&1 || return 0
  local group
  group="$(id -gn nobody)"
  local prefix=(setpriv --reuid=nobody --regid="$group" --clear-groups)
  # Every folder above the build and the sources must let it through.
  if "${prefix[@]}" test -x "$program" -a -r "$repo_root/scripts/sandbox/sandbox.py" \
      -a -x "$repo_root/tests/support/gui/run_gui_test.sh" 2>/dev/null; then
    as_user=("${prefix[@]}")
    user_name=nobody
  else
    say "nobody cannot read $build_dir or $repo_root: the neighbour runs as $(id -un)"
  fi
}

start() {
  [ -x "$program" ] || { say "not started: $program is not built"; return 0; }
  rm -rf "$folder"
  mkdir -p "$folder"
  # Its temporary folders under a short name: kamailio's control socket
  # lies deep in the sandbox's, and a socket's path has at most 104 bytes.
  local scratch
  scratch="$(mktemp -d /tmp/vzn.XXXXXX)"
  echo "$scratch" >"$folder/scratch"
  choose_user
  if [ "$user_name" != "$(id -un)" ]; then
    chown -R "$user_name" "$folder" "$scratch"
  fi
  # setsid: a process group of its own, which stop ends and nothing else.
  # The scratch folder goes with it when it ends by itself (its run gone
  # without a stop): by then its sandbox has stopped.
  setsid "${as_user[@]}" env TMPDIR="$scratch" \
    VOZERUDIV_NEIGHBOUR_STATUS="$folder/status" VOZERUDIV_NEIGHBOUR_STOP="$folder/stop" \
    VOZERUDIV_NEIGHBOUR_OWNER="$PPID" \
    bash -c '"$@"; status=$?; rm -rf "$TMPDIR"; exit $status' neighbour \
    "$repo_root/tests/support/gui/run_gui_test.sh" --session-bus -- \
    "$program" --gtest_also_run_disabled_tests --gtest_filter='DISABLED_Neighbour.*' \
    </dev/null >"$folder/output.txt" 2>&1 &
  echo $! >"$folder/pid"
  local pid=$!
  start_time_of "$pid" >"$folder/started"
  # Far above a sign-in on a loaded machine (the program tests allow 60 s).
  local until=$((SECONDS + 180))
  while [ ! -s "$folder/status" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      say "could not sign in: it ended first; its output:"
      tail -n 40 "$folder/output.txt" | sed 's/^/NEIGHBOUR:   /'
      return 0
    fi
    if [ $SECONDS -ge $until ]; then
      say "could not sign in within 180 s; its output:"
      tail -n 40 "$folder/output.txt" | sed 's/^/NEIGHBOUR:   /'
      return 0
    fi
    sleep 0.5
  done
  local status
  status="$(head -c 2000 "$folder/status")"
  case "$status" in
    "signed in "*) say "the program is signed in beside the suites as alice at a sandbox of its own (user $user_name, program pid ${status#signed in })" ;;
    *) say "could not sign in: $status" ;;
  esac
}

stop() {
  choose_user >/dev/null
  [ -s "$folder/pid" ] || { say "none was started"; return 0; }
  local pid started
  pid="$(cat "$folder/pid")"
  started="$(cat "$folder/started" 2>/dev/null || true)"
  touch "$folder/stop"
  local until=$((SECONDS + 60)) ended=
  while [ $SECONDS -lt $until ]; do
    if ! still_runs "$pid" "$started"; then ended=1; break; fi
    sleep 0.2
  done
  if [ -z "$ended" ]; then
    say "did not end within 60 s of being told; its processes are killed"
    kill -KILL -- "-$pid" 2>/dev/null || true
    # Its sandbox's servers run in sessions of their own: ended through
    # the sandbox's own stop, which ends only what it recorded.
    local state
    for state in "$(cat "$folder/scratch")"/*/state; do
      [ -d "$state/VozeRudiv/sandbox" ] || continue
      "${as_user[@]}" env XDG_STATE_HOME="$state" bash "$repo_root/scripts/sandbox.sh" stop >/dev/null 2>&1 || true
    done
  fi
  rm -rf "$(cat "$folder/scratch")"
  if grep -q '^\[  PASSED  \] 1 test' "$folder/output.txt"; then
    say "stayed signed in throughout and ended cleanly when told"
  else
    say "did not stay up or did not end cleanly; its output:"
    tail -n 60 "$folder/output.txt" | sed 's/^/NEIGHBOUR:   /'
  fi
}

case "$command" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop FOLDER" >&2; exit 2 ;;
esac
