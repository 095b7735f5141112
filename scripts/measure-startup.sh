#!/usr/bin/env bash
# Measures the program's start-up time to its first window and its peak
# resident memory (GNU time's "Maximum resident set size") with the main
# window up and idle, on an X server of its own with a fresh user folder:
#
#   scripts/measure-startup.sh [runs]     (default 5; prints each run and the median)
#
# A run: start the program, wait until its window is mapped (polled with
# xwininfo every 10 ms), leave it idle for 3 s, end it with SIGTERM.
set -euo pipefail
source "$(dirname "$0")/common.sh"
runs="${1:-5}"
configure_and_build --target vozerudiv
program="$build_dir/VozeRudiv/vozerudiv"

for tool in Xvfb xwininfo dbus-run-session /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "measure-startup: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/vozerudiv-measure.XXXXXX")"
xvfb_pid=
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display <"$scratch/display"
export DISPLAY=":$display" GDK_BACKEND=x11 LANG=C.UTF-8 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory

now_ms() { date +%s%3N; }

one_run() {
  local home="$scratch/run-$1"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/run"
  local start
  start=$(now_ms)
  /usr/bin/time -v -o "$home/time.txt" "$program" &
  local time_pid=$!
  local pid=
  while [ -z "$pid" ]; do pid=$(pgrep -P "$time_pid" -x vozerudiv || true); done
  until xwininfo -root -children 2>/dev/null | grep -q '"VozeRudiv"'; do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window appeared" >&2; exit 1; }
    sleep 0.01
  done
  local shown
  shown=$(now_ms)
  sleep 3
  kill -TERM "$pid"
  wait "$time_pid" || true
  local rss
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$home/time.txt")
  echo "$((shown - start)) $rss"
}

export -f one_run now_ms
results=()
for i in $(seq 1 "$runs"); do
  # Each run on a session bus of its own, as a fresh login would have.
  line=$(dbus-run-session -- bash -c "$(declare -p scratch program); one_run $i" 2>/dev/null)
  results+=("$line")
  read -r ms kib <<<"$line"
  echo "run $i: first window after ${ms} ms, peak RSS ${kib} KiB"
done
printf '%s\n' "${results[@]}" | sort -n -k1 | awk '{ms[NR]=$1} END {print "median time to first window: " ms[int((NR+1)/2)] " ms"}'
printf '%s\n' "${results[@]}" | sort -n -k2 | awk '{kb[NR]=$2} END {printf "median peak RSS: %d KiB (%.1f MiB)\n", kb[int((NR+1)/2)], kb[int((NR+1)/2)]/1024}'
