#!/usr/bin/env bash
# The sandbox the measuring scripts start for themselves (start_own_sandbox
# of scripts/common.sh, used by measure-program.sh and measure-startup.sh):
# on the user's VOZERUDIV_SANDBOX_PORT when set, never moved elsewhere when
# those ports are taken; on free ports when not set.
set -euo pipefail
source "$(cd "$(dirname "$0")/.." && pwd)/common.sh"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/vozerudiv-sandbox-port.XXXXXX")"
holder=
cleanup() {
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  for state in "$scratch"/*/; do
    XDG_STATE_HOME="$state" bash "$repo_root/scripts/sandbox.sh" stop >/dev/null 2>&1 || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# The configuration server's port in the sandbox's run file.
served_port() {
  sed -n "s/^VOZERUDIV_SANDBOX_SERVER='\?https:\/\/[^:]*:\([0-9]*\).*/\1/p" "$1/VozeRudiv/sandbox/sandbox.env"
}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Set: the sandbox is there, its configuration server on the third port.
given="$(free_port_base 45)"
if (VOZERUDIV_SANDBOX_PORT="$given" start_own_sandbox "$scratch/given" 45 && [ "$sandbox_port" = "$given" ]); then
  [ "$(served_port "$scratch/given")" = $((given + 2)) ] || fail "set: served on $(served_port "$scratch/given")"
else
  fail "set: not started on $given"
fi

# Not set: on ports of its own choice.
if (unset VOZERUDIV_SANDBOX_PORT; start_own_sandbox "$scratch/free" 45 && echo "$sandbox_port" >"$scratch/free.port"); then
  [ "$(served_port "$scratch/free")" = $(($(cat "$scratch/free.port") + 2)) ] || fail "not set: served elsewhere"
else
  fail "not set: not started"
fi

# Set, with one of its ports taken: it says so and starts nowhere else.
taken="$(free_port_base 45)"
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); print(flush=True); time.sleep(600)' \
  $((taken + 2)) >"$scratch/holder.out" &
holder=$!
until [ -s "$scratch/holder.out" ]; do sleep 0.01; done
if output=$(VOZERUDIV_SANDBOX_PORT="$taken" start_own_sandbox "$scratch/taken" 45 2>&1); then
  fail "taken: started anyway"
else
  grep -q "$((taken + 2))" <<<"$output" || fail "taken: did not name the port: $output"
  [ ! -e "$scratch/taken/VozeRudiv/sandbox/sandbox.env" ] || fail "taken: started elsewhere"
fi

[ "$failures" -eq 0 ] && echo "ok"
