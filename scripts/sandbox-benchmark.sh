#!/usr/bin/env bash
# The program beside baresip on loopback through a sandbox of its own: time
# to registered, call set-up, idle CPU and memory (scripts/sandbox/benchmark.py).
set -euo pipefail
source "$(dirname "$0")/common.sh"
configure_and_build --target vozerudiv-demo
exec python3 -B "$repo_root/scripts/sandbox/benchmark.py" --demo "$build_dir/tools/vozerudiv-demo/vozerudiv-demo" "$@"
