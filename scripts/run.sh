#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program with the given
# arguments (a tel:, callto: or sip: address, the program's options;
# --help lists them without building anything).
#
# Without a server the program is set up for, it starts the local telephony
# sandbox first (scripts/sandbox.sh) and the program trusts the sandbox's
# certificates; the sign-in dialog offers the sandbox's server and user.
# `--server URL` skips the sandbox: the program starts against that server
# as a user would, trusting what the system trusts; signed in at another
# server before, it asks for a sign-in at this one.
#
# Without a desktop (no DISPLAY or WAYLAND_DISPLAY) it runs on a virtual X
# server, where nobody sees the window but the program works the same.
set -euo pipefail
source "$(dirname "$0")/common.sh"

usage() {
  cat <<'TEXT'
scripts/run.sh: installs what is missing, builds, and runs the program.

  scripts/run.sh                     starts the sandbox (scripts/sandbox.sh) and the program signed in to it
  scripts/run.sh --server URL        the program against that configuration server; no sandbox
  scripts/run.sh <address>           as above, and calls the tel:, callto: or sip: address
  scripts/run.sh [options]           the program's own options, passed on (listed below once it is built)
  scripts/run.sh --help              this text

Without a desktop the program runs on a virtual X server. docs/sandbox.md tells what to try.
TEXT
  local program="$build_dir/VozeRudiv/vozerudiv"
  if [ -x "$program" ]; then
    echo
    echo "The program's options:"
    "$program" --help | sed -n '/^  -/p'
  fi
}

server=""
arguments=()
while [ $# -gt 0 ]; do
  case "$1" in
    --server) [ $# -ge 2 ] || { echo "run: --server needs a URL" >&2; exit 2; }; server="$2"; shift 2 ;;
    --server=*) server="${1#--server=}"; shift ;;
    -h|--help) usage; exit 0 ;;
    *) arguments+=("$1"); shift ;;
  esac
done

# The server the user's settings already name, if any ("[server]" group,
# "address=" line of config.dat).
configured_server() {
  local config="${XDG_CONFIG_HOME:-$HOME/.config}/VozeRudiv/config.dat"
  [ -f "$config" ] || return 0
  awk -F= '/^\[/ { group = $0; next } group == "[server]" && $1 == "address" { sub(/^[^=]*=/, ""); print; exit }' \
    "$config"
}

bash "$repo_root/scripts/install-deps.sh"
configure_and_build --target vozerudiv vozerudiv-demo
program="$build_dir/VozeRudiv/vozerudiv"

state="${XDG_STATE_HOME:-$HOME/.local/state}/VozeRudiv/sandbox"
if [ -z "$server" ]; then
  known="$(configured_server)"
  # The sandbox is known by where it is (a loopback host, its port), not by
  # how the user spelled it: https://localhost:<port> is the sandbox too.
  if [ -n "$known" ] && ! bash "$repo_root/scripts/sandbox.sh" serves "$known"; then
    echo "run: the program is set up for $known; the sandbox stays off (scripts/run.sh --server URL for another)" >&2
  else
    # A newcomer sees every tab: the sandbox names its widget page (the
    # queue board) unless VOZERUDIV_SANDBOX_WIDGETS says otherwise.
    VOZERUDIV_SANDBOX_WIDGETS="${VOZERUDIV_SANDBOX_WIDGETS:-1}" bash "$repo_root/scripts/sandbox.sh" start
    # shellcheck source=/dev/null
    . "$state/sandbox.env"
    export SSL_CERT_FILE="$VOZERUDIV_SANDBOX_TRUST"
    server="$VOZERUDIV_SANDBOX_SERVER"
    # The sign-in dialog offers the sandbox's server and first user (the
    # user types the password and presses Login).
    "$build_dir/tools/vozerudiv-demo/vozerudiv-demo" --prefill-sign-in "$server" "$VOZERUDIV_SANDBOX_USER"
    echo
    echo "run: sign in to $server as $VOZERUDIV_SANDBOX_USER, password $VOZERUDIV_SANDBOX_PASSWORD;"
    echo "run: then call \"echo\" (hears you and says it back) or \"tone\" (plays a tone, takes DTMF)."
    echo "run: \"voicemail\" records a message for you (so does a call to you left ringing 20 s)."
    echo "run: scripts/sandbox.sh status shows every sandbox user, scripts/sandbox.sh stop ends it."
    echo "run: your scripts can drive the calls through the local web API (docs/web-api.md), at the address"
    echo "run: the program prints as it starts (\"VozeRudiv: the local web API listens on http://127.0.0.1:...\")."
    echo
  fi
fi

if [ -n "$server" ] && [ -z "${VOZERUDIV_SANDBOX_SERVER:-}" ]; then
  # The server asked for is the one used: a program signed in elsewhere
  # (the sandbox) asks for a sign-in at this one instead.
  "$build_dir/tools/vozerudiv-demo/vozerudiv-demo" --prefill-sign-in "$server" --instead
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no desktop here; the program runs on a virtual X server (end it with Ctrl+C)" >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$program" "${arguments[@]}"
fi
exec "$program" "${arguments[@]}"
