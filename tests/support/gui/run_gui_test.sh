#!/usr/bin/env bash
# Runs a GUI test program on an X server of its own, so that GUI tests running
# in parallel never share a screen, a focus or a pointer:
#
#   run_gui_test.sh [--window-manager] [--session-bus] [--scale N] [--text-scale F] [--screen-height H] [--] program [args...]
#
# The screen is fixed (1280x1024, 24 bits, 96 DPI, no key repeat), as are the locale and
# the GTK theme, so that layouts and screenshots come out the same on every
# machine. --window-manager starts openbox first, for tests in which
# activation, stacking or iconizing matter; --session-bus runs the program on
# a private session bus (dbus-run-session) on which no service is
# activatable. --scale N draws every window N
# times as large (GDK_SCALE, a high-DPI screen: the screen is then N times as
# large too, so it holds as many logical pixels); --screen-height H makes the
# screen 1280xH (720: a small laptop's); --text-scale F makes text
# F times as large and nothing else (GDK_DPI_SCALE, the desktop's text size).
# Listing the tests needs no screen.
set -euo pipefail

window_manager=0
session_bus=0
scale=1
text_scale=1
screen_height=1024
while [ $# -gt 0 ]; do
  case "$1" in
    --window-manager) window_manager=1; shift ;;
    --session-bus) session_bus=1; shift ;;
    --scale) scale="$2"; shift 2 ;;
    --text-scale) text_scale="$2"; shift 2 ;;
    --screen-height) screen_height="$2"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--window-manager] [--session-bus] [--scale N] [--text-scale F] [--] program [args...]" >&2; exit 2; }
case "$scale" in [1-9]) ;; *) echo "run_gui_test: --scale takes a whole number from 1 to 9" >&2; exit 2 ;; esac

for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    exec "$@"
  fi
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/vozerudiv-gui.XXXXXX")"
xvfb_pid=
wm_pid=
# Ends a server this script started and waits for it. An X server can miss
# a SIGTERM that comes just as it goes to sleep, and then sleeps for ever
# (seen in a CI-like run: the suite's tests had passed, the run waited for
# its Xvfb until the watchdog's bound): it is told again every 0.1 s until
# it has ended, and killed after 5 s.
stop_child() {
  local pid="$1" state
  for _ in $(seq 50); do
    kill "$pid" 2>/dev/null || break
    state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null) || break
    [ "$state" != Z ] || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  [ -z "$wm_pid" ] || stop_child "$wm_pid"
  [ -z "$xvfb_pid" ] || stop_child "$xvfb_pid"
  # The display's lock, once its server has ended (take_display_lock).
  release_display_lock
  # What the program started (the web engine's processes) may still write
  # in the scratch folder for a moment after it ended; the folder is removed
  # once they are done, and a run whose tests passed never fails on it.
  for _ in $(seq 50); do
    rm -rf "$scratch" 2>/dev/null && break
    sleep 0.1
  done
  [ ! -e "$scratch" ] || echo "run_gui_test: $scratch is still written to; left behind" >&2
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# The first line `pid` writes on the FIFO `fifo` (opened here as descriptor
# 4), into $line: waited for while `pid` runs, up to `seconds` (a guard
# against a server that hangs, far above any start: with every core busy a
# start has taken over 20 s). The FIFO is opened for writing here too, so
# neither side blocks in open() and a reader is always there for the write.
read_line_of() {
  local fifo="$1" pid="$2" seconds="$3"
  local deadline=$((SECONDS + seconds))
  line=
  exec 4<>"$fifo"
  while :; do
    if read -r -t 1 -u 4 line && [ -n "$line" ]; then
      exec 4<&-
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      why="it ended first"
      break
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      why="nothing in $seconds s"
      break
    fi
  done
  exec 4<&-
  return 1
}

# The servers end with this script however it ends (setpriv's
# --pdeathsig: killed, it runs no clean-up of its own).
#
# The display number is one picked at random far above the low ones, and
# Xvfb tells on the descriptor once it accepts clients. An X server started
# in another network namespace on this machine (a sandbox, another test
# run's) finds every display free and takes the lowest, :0 up: it takes over
# that display's socket file in /tmp/.X11-unix and removes it when it ends.
# The display's own server still answers over its abstract socket, but the
# web engine's sandboxed processes, which have a network namespace of their
# own, reach it only by that file: "cannot open display", and the test
# program aborts. A number that is taken here makes Xvfb end at once, and
# another is tried. With many servers starting at once one has been seen to
# lose the race and then never answer: it gets 40 s (a start under full
# load takes some 20), then a fresh one is started.
#
# Xvfb given -displayfd does not take the display's lock file
# (/tmp/.X<n>-lock), which X servers honour, and one in another network
# namespace (where the number's abstract socket is free) unlinks the socket
# file of a display of that number here and binds its own: the suite on
# that display lost its screen ("cannot start the GUI toolkit"). The script
# takes the lock itself before it starts the server, as an X server does
# (its pid in ten places, O_EXCL), and so every X server and every other
# run of this script keeps off the number while the suite runs.
display_lock=
take_display_lock() {
  local lock="/tmp/.X$1-lock" holder
  for _ in 1 2; do
    if (set -o noclobber; printf '%10d\n' "$$" >"$lock") 2>/dev/null; then
      display_lock="$lock"
      return 0
    fi
    # A lock whose process has ended is stale, as the X servers judge it.
    holder="$(tr -dc '0-9' <"$lock" 2>/dev/null || true)"
    if [ -z "$holder" ] || kill -0 "$holder" 2>/dev/null; then
      return 1
    fi
    rm -f "$lock"
  done
  return 1
}
release_display_lock() {
  [ -z "${display_lock:-}" ] || rm -f "$display_lock"
  display_lock=
}
# Whether the display's server still runs and its socket file is there, and
# what the server said.
# Whether the display's server runs: an ended one not yet reaped is a
# zombie, which kill -0 still finds.
server_runs() {
  local process
  process="$(awk '{ print $3 }' "/proc/$xvfb_pid/stat" 2>/dev/null || true)"
  [ -n "$process" ] && [ "$process" != Z ]
}
report_display() {
  local state
  if server_runs; then
    state="is running"
  else
    state="has ended"
  fi
  if [ -S "/tmp/.X11-unix/X$display" ]; then
    state="$state, its socket file is there"
  else
    state="$state, its socket file is gone"
  fi
  # What the suite's own processes reach the server by, in this network
  # namespace.
  if grep -q "@/tmp/.X11-unix/X$display\$" /proc/net/unix 2>/dev/null; then
    echo "run_gui_test: display :$display has its abstract socket here" >&2
  else
    echo "run_gui_test: display :$display has no abstract socket here" >&2
  fi
  echo "run_gui_test: Xvfb of display :$display $state; it said:" >&2
  cat "$scratch/xvfb.log" >&2
}
mkfifo "$scratch/display"
started=0
# The keyboard repeats a key only once it has been held a minute: on a busy
# machine the release of a simulated key press can come late, and a repeat
# would type the letter twice.
for attempt in 1 2 3 4 5 6; do
  why=
  number=$((1000 + RANDOM % 30000))
  if ! take_display_lock "$number"; then
    echo "run_gui_test: display :$number is taken, attempt $attempt" >&2
    continue
  fi
  setpriv --pdeathsig TERM Xvfb ":$number" -displayfd 3 -screen 0 "$((1280 * scale))x$((screen_height * scale))x24" -dpi 96 -ardelay 60000 \
    -nolisten tcp -noreset 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  if read_line_of "$scratch/display" "$xvfb_pid" 40 && [ -S "/tmp/.X11-unix/X$number" ]; then
    started=1
    break
  fi
  [ -n "$why" ] || why="its socket file is not there"
  echo "run_gui_test: Xvfb did not start ($why), attempt $attempt:" >&2
  cat "$scratch/xvfb.log" >&2
  stop_child "$xvfb_pid"
  xvfb_pid=
  release_display_lock
done
[ "$started" = 1 ] || exit 1
display="$line"
export DISPLAY=":$display"

# The same look everywhere, X11 even on a Wayland desktop (keyboard state is
# read through X11), no accessibility bridge, no writes to the user's
# settings, and folders of the test's own.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export GTK_THEME=Adwaita GDK_BACKEND=x11 GDK_SCALE="$scale" GDK_DPI_SCALE="$text_scale"
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GTK_IM_MODULE=gtk-im-context-simple
# No shader cache: the web engine's processes wrote it as the run ended.
export MESA_SHADER_CACHE_DISABLE=true
unset WAYLAND_DISPLAY
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

if [ "$window_manager" = 1 ]; then
  command -v openbox >/dev/null || { echo "run_gui_test: openbox is not installed" >&2; exit 1; }
  # openbox runs its start-up command once it manages the screen.
  mkfifo "$scratch/wm"
  setpriv --pdeathsig TERM openbox --sm-disable --startup "sh -c 'echo up >\"$scratch/wm\"'" \
    >"$scratch/openbox.log" 2>&1 &
  wm_pid=$!
  if ! read_line_of "$scratch/wm" "$wm_pid" 120; then
    echo "run_gui_test: openbox did not start ($why):" >&2
    cat "$scratch/openbox.log" >&2
    # Whether the screen it was given was still there: a window manager
    # that cannot open a display the server had just named ready says
    # nothing of the server.
    report_display
    exit 1
  fi
fi

status=0
if [ "$session_bus" = 1 ]; then
  # The tests' own configuration: no activatable services, so a name
  # nobody owns is unowned whatever the machine has installed.
  dbus-run-session --config-file="$(dirname "${BASH_SOURCE[0]}")/../dbus/session.conf" -- "$@" || status=$?
else
  # No bus at all rather than the user's: a test must not meet the desktop.
  DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" "$@" || status=$?
fi
# A suite that failed on a display gone (its server ended, or its socket
# file taken away: the web engine's sandboxed processes reach the screen only
# through that file) says which, and what the server said.
if [ "$status" -ne 0 ] && { ! server_runs || [ ! -S "/tmp/.X11-unix/X$display" ]; }; then
  report_display
fi
exit "$status"
