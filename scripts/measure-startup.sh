#!/usr/bin/env bash
# Measures the program's start-up, signed in through a local telephony
# sandbox of its own (kamailio and the configuration server,
# scripts/sandbox.sh) on an X server of its own: from its start to its main
# window and to its registration, its peak resident memory (GNU time's
# "Maximum resident set size") with the main window up and idle, and, beside
# it, baresip's start to registered at the same registrar:
#
#   scripts/measure-startup.sh [runs]     (default 5; prints each run and the medians)
#
# The sign-in is made once, as a newcomer makes it (the password typed into
# the sign-in dialog); each run starts from a fresh copy of that user folder,
# so the main window comes without the dialog, with diagnostics on (the
# program logs only then). A run: start the program, poll
# every 10 ms until a visible window of it named "VozeRudiv" is mapped and
# until its log says the registration succeeded, leave it idle for 3 s, end
# it with SIGTERM. baresip (as carol, over TCP) is timed to its "[1 binding]".
# A program that ends early has its output and log printed. The sandbox runs
# on VOZERUDIV_SANDBOX_PORT and the 44 ports after it when that is set, else
# on free ones. Build jobs:
# VOZERUDIV_JOBS (default: all cores).
set -euo pipefail
source "$(dirname "$0")/common.sh"
runs="${1:-5}"
configure_and_build --target vozerudiv vozerudiv-demo
program="$build_dir/VozeRudiv/vozerudiv"
demo="$build_dir/tools/vozerudiv-demo/vozerudiv-demo"

for tool in Xvfb xdotool dbus-run-session /usr/bin/time baresip stdbuf python3; do
  command -v "$tool" >/dev/null || { echo "measure-startup: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/vozerudiv-measure.XXXXXX")"
xvfb_pid=
sandbox_started=
cleanup() {
  [ -z "$sandbox_started" ] || XDG_STATE_HOME="$scratch/sandbox" bash "$repo_root/scripts/sandbox.sh" stop >/dev/null 2>&1 || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The sandbox takes 45 ports and leaves +40..+43 to the measuring scripts'
# own peers: the program's SIP takes +40 (TCP) and +41 (TLS), baresip's SIP
# +42 (UDP, TCP) and +43 (TLS), its RTP +40 and +41 (UDP, unused: carol only
# registers). +38 and +30.. are the sandbox's call-state notifier and
# voicemail, which baresip once took here.
sandbox_started=1
start_own_sandbox "$scratch/sandbox" 45 || exit 1
base="$sandbox_port"
sandbox_dir="$scratch/sandbox/VozeRudiv/sandbox"
# shellcheck source=/dev/null
. "$sandbox_dir/sandbox.env"

mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display <"$scratch/display"
export DISPLAY=":$display" GDK_BACKEND=x11 LANG=C.UTF-8 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory \
  SSL_CERT_FILE="$VOZERUDIV_SANDBOX_TRUST"

now_ms() { date +%s%3N; }
use_home() {
  export XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data" XDG_STATE_HOME="$1/state" XDG_RUNTIME_DIR="$1/run"
}
logged() { cat "$XDG_STATE_HOME"/VozeRudiv/logs/*.log 2>/dev/null | grep -qE -- "$1"; }
ended_early() {  # what, output file
  echo "measure-startup: the program ended $1" >&2
  tail -n 40 "$2" >&2 || true
  tail -n 40 "$XDG_STATE_HOME"/VozeRudiv/logs/*.log >&2 2>/dev/null || true
  exit 1
}

# The signed-in user folder every run copies.
sign_in() {
  mkdir -p "$template/run"
  chmod 700 "$template/run"
  use_home "$template"
  "$demo" --prefill-sign-in "$VOZERUDIV_SANDBOX_SERVER" "$VOZERUDIV_SANDBOX_USER" >/dev/null
  # The runs follow the program through its log, which it writes only while
  # diagnostics are collected (Help > Diagnostics): every run's copy has them on.
  printf '[diagnostics]\nenable-debug-logs=1\n' >>"$XDG_CONFIG_HOME/VozeRudiv/config.dat"
  printf '[server]\nsip-port=%d\n' $((base + 40)) >>"$XDG_CONFIG_HOME/VozeRudiv/config.dat"
  "$program" >"$template/output.txt" 2>&1 &
  local pid=$!
  local dialog
  dialog=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1)
  # The password field of the sign-in dialog, as the program test finds it.
  xdotool windowfocus --sync "$dialog" mousemove --window "$dialog" 555 258 click 1
  xdotool type --delay 30 -- "$VOZERUDIV_SANDBOX_PASSWORD"
  xdotool key Return
  local until=$((SECONDS + 60))
  until logged "User shown: "; do
    kill -0 "$pid" 2>/dev/null || ended_early "while signing in" "$template/output.txt"
    [ $SECONDS -lt $until ] || ended_early "up, but not signed in after 60 s" "$template/output.txt"
    sleep 0.1
  done
  kill -TERM "$pid"
  wait "$pid" || true
  rm -rf "$template/state/VozeRudiv/logs" "$template/run"/*
}

one_run() {
  local home="$scratch/run-$1"
  cp -a "$template" "$home"
  use_home "$home"
  local start
  start=$(now_ms)
  /usr/bin/time -v -o "$home/time.txt" "$program" >"$home/output.txt" 2>&1 &
  local time_pid=$!
  local pid=
  while [ -z "$pid" ]; do pid=$(pgrep -P "$time_pid" -x vozerudiv || true); done
  local shown= registered=
  local until=$((SECONDS + 60))
  while [ -z "$shown" ] || [ -z "$registered" ]; do
    kill -0 "$pid" 2>/dev/null || ended_early "before its main window and registration" "$home/output.txt"
    [ $SECONDS -lt $until ] || ended_early "up, but without its main window or registration after 60 s" "$home/output.txt"
    if [ -z "$shown" ] && xdotool search --all --onlyvisible --pid "$pid" --name '^VozeRudiv$' >/dev/null 2>&1; then
      shown=$(now_ms)
    fi
    if [ -z "$registered" ] && logged "RegistrationHandler::onSuccess"; then registered=$(now_ms); fi
    sleep 0.01
  done
  sleep 3
  kill -TERM "$pid"
  wait "$time_pid" || true
  local rss
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$home/time.txt")
  echo "$((shown - start)) $((registered - start)) $rss"
}

# baresip as carol, from its start to its registration's "[1 binding]".
baresip_run() {
  local folder="$scratch/baresip-$1"
  mkdir -p "$folder"
  sed -e "s/^sip_listen\t.*/sip_listen\t\t127.0.0.1:$((base + 42))/" \
    -e "s/^rtp_ports\t.*/rtp_ports\t\t$((base + 40))-$((base + 41))/" "$sandbox_dir/tone/config" >"$folder/config"
  local secret
  secret=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["sip-secret"])' "$sandbox_dir/users.json")
  echo "<sip:carol@127.0.0.1:$base;transport=tcp>;auth_pass=$secret;regint=600;answermode=manual" >"$folder/accounts"
  : >"$folder/contacts"
  local start
  start=$(now_ms)
  stdbuf -o0 baresip -f "$folder" -n 127.0.0.1 -4 -s </dev/null >"$folder/out.log" 2>&1 &
  local pid=$!
  local until=$((SECONDS + 30))
  until grep -q '\[1 binding\]' "$folder/out.log"; do
    kill -0 "$pid" 2>/dev/null || { echo "measure-startup: baresip ended" >&2; cat "$folder/out.log" >&2; exit 1; }
    [ $SECONDS -lt $until ] || { echo "measure-startup: baresip did not register" >&2; cat "$folder/out.log" >&2; exit 1; }
    sleep 0.01
  done
  local registered
  registered=$(now_ms)
  kill -TERM "$pid"
  wait "$pid" || true
  echo "$((registered - start))"
}

template="$scratch/signed-in"
export -f sign_in one_run use_home logged ended_early now_ms
export program demo scratch template base VOZERUDIV_SANDBOX_SERVER VOZERUDIV_SANDBOX_USER VOZERUDIV_SANDBOX_PASSWORD
# Each on a session bus of its own, as a fresh login would have.
dbus-run-session -- bash -c sign_in
results=()
for i in $(seq 1 "$runs"); do
  line=$(dbus-run-session -- bash -c "one_run $i")
  results+=("$line")
  read -r ms reg kib <<<"$line"
  peer=$(baresip_run "$i")
  peers+=("$peer")
  echo "run $i: main window after ${ms} ms, registered after ${reg} ms, peak RSS ${kib} KiB; baresip registered after ${peer} ms"
done
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
printf '%s\n' "${results[@]}" | awk '{print $1}' | median | sed 's/^/median time to the main window: /; s/$/ ms/'
printf '%s\n' "${results[@]}" | awk '{print $2}' | median | sed 's/^/median time to registered: /; s/$/ ms/'
printf '%s\n' "${peers[@]}" | median | sed 's/^/median time to registered, baresip: /; s/$/ ms/'
printf '%s\n' "${results[@]}" | awk '{print $3}' | median |
  awk '{printf "median peak RSS: %d KiB (%.1f MiB)\n", $1, $1 / 1024}'
