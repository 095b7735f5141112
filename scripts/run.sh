#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program with the given
# arguments (a tel:, callto: or sip: address, options; --help lists them).
# Without a desktop (no DISPLAY or WAYLAND_DISPLAY) it runs on a virtual X
# server, where nobody sees the window but the program works the same.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$repo_root/scripts/install-deps.sh"
configure_and_build --target vozerudiv
program="$build_dir/VozeRudiv/vozerudiv"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no desktop here; the program runs on a virtual X server (end it with Ctrl+C)" >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$program" "$@"
fi
exec "$program" "$@"
