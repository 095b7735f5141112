#!/usr/bin/env bash
# The program's memory and CPU with its main window up, signed in through a
# local telephony sandbox of its own (kamailio and the configuration server,
# scripts/sandbox.sh), on an X server and a sound server of its own:
#
#   scripts/measure-program.sh [seconds] [calls]     (default 60, 0)
#
# It signs in as a newcomer does (the password typed into the sign-in
# dialog), leaves the main window idle for the given time with the pointer
# off the window, then as long again with the pointer resting on the
# Contacts list's first row (on its call button), then calls the sandbox's
# "echo" party from the dial field and holds the call for the same time.
# The user is the sandbox's first (alice, whose account names a contact
# list), or the one VOZERUDIV_MEASURE_USER names (bob: an account with no
# list); with VOZERUDIV_MEASURE_USER="alice bob" each in turn, in one
# sandbox. With a number of calls it then calls echo that many times more, one
# after another, each held a second, and prints the resident memory and the
# log's size after call 20 and after the last (what each call keeps). With
# VOZERUDIV_HEAP_CENSUS set to a folder the program runs under the call
# soak's heap census (src/core/engine/call/benchmark/heap_census.cpp), which
# writes a dump there at call 20 and at the end, for
# scripts/heap_census_diff.py. For each phase it prints the resident memory at its end (VmRSS), the
# peak so far (VmHWM) and the CPU the process used over the phase (utime +
# stime from /proc/<pid>/stat) as a share of one core, and its wake-ups a
# second (context switches of all threads) with the five threads that took
# most, by name, and beside them those of the sandbox's desk phone (a
# baresip registered as the user, idle). The sandbox runs on
# VOZERUDIV_SANDBOX_PORT and the 44 ports after it when that is set (the
# program's SIP on +40 and +41), else on free ones. Build jobs:
# VOZERUDIV_JOBS (default: all cores).
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds="${1:-60}"
calls="${2:-0}"
census="${VOZERUDIV_HEAP_CENSUS:-}"
VOZERUDIV_MEASURE_LOGS="${VOZERUDIV_MEASURE_LOGS:-}"
# VOZERUDIV_MEASURE_BUILD: a build folder measured as it stands (another
# worktree's, for a figure before a change), not built here.
if [ -n "${VOZERUDIV_MEASURE_BUILD:-}" ]; then
  build_dir="$(cd "$VOZERUDIV_MEASURE_BUILD" && pwd)"
elif [ -n "$census" ]; then
  configure_and_build --target vozerudiv vozerudiv-demo heap_census
  census_library="$(find "$build_dir" -name libheap_census.so | head -1)"
  mkdir -p "$census"
  census="$(cd "$census" && pwd)"
else
  configure_and_build --target vozerudiv vozerudiv-demo
fi
program="$build_dir/VozeRudiv/vozerudiv"
demo="$build_dir/tools/vozerudiv-demo/vozerudiv-demo"

for tool in Xvfb xdotool xwininfo dbus-run-session pulseaudio python3; do
  command -v "$tool" >/dev/null || { echo "measure-program: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/vozerudiv-measure.XXXXXX")"
xvfb_pid=
pulse_pid=
sandbox_started=
cleanup() {
  [ -z "$sandbox_started" ] || XDG_STATE_HOME="$scratch/sandbox" bash "$repo_root/scripts/sandbox.sh" stop >/dev/null 2>&1 || true
  [ -z "$pulse_pid" ] || kill "$pulse_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# A measurement ended by hand cleans up as well.
trap "exit 130" INT
trap "exit 143" TERM

# The sandbox takes 45 ports; the program's SIP takes +40 and +41, which
# only the sandbox's benchmark peers would use.
sandbox_started=1
start_own_sandbox "$scratch/sandbox" 45 || exit 1
# shellcheck source=/dev/null
. "$scratch/sandbox/VozeRudiv/sandbox/sandbox.env"

mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display <"$scratch/display"

# A speaker nobody hears and a microphone that plays 1 kHz (a tone played
# into a sink of its own, whose monitor is the microphone: it delivers in the
# small blocks a call asks for, as a sound card does).
mkdir -p "$scratch/pulse"
HOME="$scratch/pulse" XDG_RUNTIME_DIR="$scratch/pulse" pulseaudio --daemonize=no -n --use-pid-file=no \
  --exit-idle-time=-1 --disallow-exit --realtime=no --high-priority=no --log-target=stderr \
  "--load=module-native-protocol-unix auth-anonymous=1 socket=$scratch/pulse/native" \
  "--load=module-null-sink sink_name=speakers rate=48000" \
  "--load=module-null-sink sink_name=tone rate=48000" "--load=module-sine sink=tone frequency=1000" \
  "--load=module-remap-source master=tone.monitor source_name=microphone" 2>"$scratch/pulse.log" &
pulse_pid=$!
until PULSE_SERVER="unix:$scratch/pulse/native" pactl info >/dev/null 2>&1; do sleep 0.05; done
PULSE_SERVER="unix:$scratch/pulse/native" pactl set-default-sink speakers
PULSE_SERVER="unix:$scratch/pulse/native" pactl set-default-source microphone

home="$scratch/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
export DISPLAY=":$display" GDK_BACKEND=x11 LANG=C.UTF-8 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory \
  XDG_RUNTIME_DIR="$home/run" \
  PULSE_SERVER="unix:$scratch/pulse/native" SSL_CERT_FILE="$VOZERUDIV_SANDBOX_TRUST"
users_file="$scratch/sandbox/VozeRudiv/sandbox/users.json"
measure_users="${VOZERUDIV_MEASURE_USER:-$VOZERUDIV_SANDBOX_USER}"

measure() {
  local user="$1" password
  # Each user's program starts from a profile of its own.
  export XDG_CONFIG_HOME="$home/$user/config" XDG_DATA_HOME="$home/$user/data" XDG_STATE_HOME="$home/$user/state"
  password=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["users"][sys.argv[2]]["password"])' \
    "$users_file" "$user")
  "$demo" --prefill-sign-in "$VOZERUDIV_SANDBOX_SERVER" "$user" >/dev/null
  # The measurement follows the program through its log, which it writes
  # only while diagnostics are collected (Help > Diagnostics).
  printf '[diagnostics]\nenable-debug-logs=1\n' >>"$XDG_CONFIG_HOME/VozeRudiv/config.dat"
  printf '[server]\nsip-port=%d\n' $((sandbox_port + 40)) >>"$XDG_CONFIG_HOME/VozeRudiv/config.dat"
  echo "user $user:"
  local logs="$XDG_STATE_HOME/VozeRudiv/logs"
  logged() { cat "$logs"/*.log 2>/dev/null | grep -qE -- "$1"; }
  wait_for() {  # text, seconds
    local until=$((SECONDS + $2))
    until logged "$1"; do
      kill -0 "$pid" 2>/dev/null || { echo "measure-program: the program ended" >&2; exit 1; }
      [ $SECONDS -lt $until ] || { echo "measure-program: no \"$1\" in the log after $2 s" >&2; exit 1; }
      sleep 0.1
    done
  }
  window_of() { xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1; }
  ticks() { awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$pid/stat"; }
  status() { awk -v key="$1:" '$1 == key {print $2}' "/proc/$pid/status"; }
  # The shared libraries mapped, and whether a GL driver is among them.
  libraries() {
    local maps
    maps=$(awk '$6 ~ /\.so/ {print $6}' "/proc/$pid/maps" | sort -u)
    local gl=no
    grep -qE 'libLLVM|_dri\.so|libGLX_mesa|libgallium' <<<"$maps" && gl=yes
    echo "  shared libraries mapped: $(wc -l <<<"$maps"), GL driver mapped: $gl"
  }
  # Each thread's wake-ups so far (the context switches it took, voluntary
  # and not): "<tid> <name> <count>" a line. The GUI thread is named
  # "GUI" (its name is the program's, as is that of the threads that were
  # given none).
  switches() {
    local task name
    for task in /proc/"$pid"/task/*; do
      name="$(tr ' ' _ < "$task/comm" 2>/dev/null)"
      [ "${task##*/}" != "$pid" ] || name=GUI
      awk -v tid="${task##*/}" -v name="$name" \
        '/^(non)?voluntary_ctxt_switches:/ {n += $2} END {if (name != "") print tid, name, n}' \
        "$task/status" 2>/dev/null || true
    done
  }
  # The wake-ups a second over the phase, and the threads that took most.
  wakeups() {
    awk -v s="$seconds" 'NR == FNR {before[$1] = $3; next}
      {n = $3 - before[$1]; total += n; by[$2] += n}
      END {
        printf "  wake-ups: %.1f a second", total / s
        k = 0; while (k < 5) { top = ""; for (t in by) if (top == "" || by[t] > by[top]) top = t
                               if (top == "" || by[top] == 0) break
                               printf "%s %s %.1f", (k ? "," : ";"), top, by[top] / s; delete by[top]; ++k }
        print "" }' "$1" <(switches)
  }
  # The sandbox's desk phone, a baresip registered and idle, measured over
  # the same phase: "<ticks> <wake-ups>".
  peer_counts() {
    [ -n "$peer_pid" ] && [ -r "/proc/$peer_pid/stat" ] || { echo "- -"; return; }
    local ticks=$(awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$peer_pid/stat") n=0 task
    for task in /proc/"$peer_pid"/task/*; do
      n=$((n + $(awk '/^(non)?voluntary_ctxt_switches:/ {n += $2} END {print n + 0}' "$task/status" 2>/dev/null || echo 0)))
    done
    echo "$ticks $n"
  }
  phase() {
    local start before peer_before
    start=$(ticks)
    before=$(mktemp)
    switches > "$before"
    peer_before=$(peer_counts)
    sleep "$seconds"
    local used=$(( $(ticks) - start ))
    awk -v name="$1" -v used="$used" -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v rss="$(status VmRSS)" \
      -v hwm="$(status VmHWM)" 'BEGIN {
        printf "%s: RSS %.1f MiB (peak %.1f MiB), CPU %.2f%% of one core over %d s\n",
               name, rss / 1024, hwm / 1024, 100 * used / hz / s, s }'
    wakeups "$before"
    awk -v b="$peer_before" -v a="$(peer_counts)" -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN {
      split(b, x); split(a, y)
      if (x[1] != "-" && y[1] != "-")
        printf "  beside it, baresip (the desk phone, registered, idle): CPU %.3f%% of one core, wake-ups %.2f a second\n",
               100 * (y[1] - x[1]) / hz / s, (y[2] - x[2]) / s }'
    rm -f "$before"
    libraries
  }

  if [ -n "$census" ]; then
    mkfifo "$census/requests"
    HEAP_CENSUS_EXE=vozerudiv HEAP_CENSUS_FIFO="$census/requests" LD_PRELOAD="$census_library" \
      "$program" >/dev/null 2>&1 &
  else
    "$program" >/dev/null 2>&1 &
  fi
  pid=$!
  local dialog
  dialog=$(window_of)
  # The password field of the sign-in dialog, as the program test finds it.
  xdotool windowfocus --sync "$dialog" mousemove --window "$dialog" 555 258 click 1
  xdotool type --delay 30 -- "$password"
  xdotool key Return
  wait_for "User shown: " 60
  local frame
  frame=$(window_of)
  until [ -n "$frame" ] && [ "$frame" != "$dialog" ]; do sleep 0.1; frame=$(window_of); done
  # The pointer off the window (the screen's far corner); registered and
  # settled.
  xdotool mousemove 1279 1023
  sleep 5
  phase "signed in, main window up, no call"

  # The pointer on the Contacts list's first row, where its call button
  # shows while the pointer is over the row (the tab is shown at the
  # sign-in; a user without a list rests on the notice under its heading).
  xdotool mousemove --window "$frame" 928 272
  sleep 1
  phase "signed in, pointer resting on a list row"
  xdotool windowfocus --sync "$frame" key ctrl+f
  xdotool type --delay 20 echo
  xdotool key Return
  wait_for "Handle Call State Changed: [0-9]+ Connected[|]" 30
  phase "one call to echo held"

  xdotool windowfocus --sync "$frame" key ctrl+h
  if [ "$calls" -gt 0 ]; then
    local call ended log_bytes=0 log_at=0 rss_at=0
    # Over every log file: the log is cut into several as it grows.
    count_in_log() { cat "$logs"/*.log | grep -cE -- "$1" || true; }
    wait_count() {  # text, count, seconds
      local until=$((SECONDS + $3))
      until [ "$(count_in_log "$1")" -ge "$2" ]; do
        kill -0 "$pid" 2>/dev/null || { echo "measure-program: the program ended" >&2; exit 1; }
        [ $SECONDS -lt $until ] || { echo "measure-program: fewer than $2 \"$1\" in the log after $3 s" >&2; exit 1; }
        sleep 0.2
      done
    }
    local connected="Handle Call State Changed: [0-9]+ Connected[|]"
    # A call is over once its row is gone (the row goes when the window is
    # next idle).
    local gone="LocalCallListItem  destroyed: "
    wait_count "$gone" 1 30
    log_size() { cat "$logs"/*.log | wc -c; }
    for ((call = 1; call <= calls; call++)); do
      xdotool windowfocus --sync "$frame" key ctrl+f
      xdotool type --delay 20 echo
      xdotool key Return
      wait_count "$connected" $((call + 1)) 30
      sleep 1
      xdotool windowfocus --sync "$frame" key ctrl+h
      wait_count "$gone" $((call + 1)) 30
      if [ "$call" -eq 20 ] || [ "$call" -eq "$calls" ]; then
        [ -z "$census" ] || { echo "$census/after-$call.txt" >"$census/requests"; sleep 2; }
        printf 'after call %d: RSS %.1f MiB, threads %s, log %d KiB\n' "$call" \
          "$(awk '{print $1 / 1024}' <<<"$(status VmRSS)")" "$(status Threads)" $(( $(log_size) / 1024 ))
        if [ "$call" -eq 20 ]; then rss_at=$(status VmRSS); log_at=$(log_size); fi
      fi
    done
    if [ "$calls" -gt 20 ]; then
      awk -v rss="$(status VmRSS)" -v at="$rss_at" -v bytes="$(log_size)" -v at_bytes="$log_at" -v n=$((calls - 20)) 'BEGIN {
        printf "from call 20 to call %d: RSS %+.1f MiB, log %.1f KiB a call\n", n + 20, (rss - at) / 1024, (bytes - at_bytes) / 1024 / n }'
    fi
  fi
  [ -z "${VOZERUDIV_MEASURE_LOGS:-}" ] || { mkdir -p "$VOZERUDIV_MEASURE_LOGS"; cp -r "$logs" "$VOZERUDIV_MEASURE_LOGS/$user"; }
  kill -TERM "$pid"
  wait "$pid" || true
}
peer_pid=$(awk '{print $1}' "$scratch/sandbox/VozeRudiv/sandbox/run/desk.pid" 2>/dev/null || true)
export -f measure
export peer_pid VOZERUDIV_MEASURE_LOGS program demo seconds calls census census_library home users_file sandbox_port \
  VOZERUDIV_SANDBOX_SERVER
for user in $measure_users; do
  dbus-run-session -- bash -c 'measure "$1"' measure "$user"
done
