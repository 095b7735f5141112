#!/usr/bin/env bash
# The local telephony sandbox (scripts/sandbox.sh --help lists its commands):
# kamailio, the configuration server and the answering parties ("echo",
# "tone", ...) on 127.0.0.1; see scripts/sandbox/sandbox.py.
set -euo pipefail
if ! command -v python3 >/dev/null; then
  echo "sandbox: python3 is missing (install it with scripts/install-deps.sh, or sudo apt-get install python3)" >&2
  exit 1
fi
exec python3 -B -S "${BASH_SOURCE[0]%/*}/sandbox/sandbox.py" "$@"
