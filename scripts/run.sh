#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program. Until the GUI
# exists the program is the engine's demonstration of what works so far.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$repo_root/scripts/install-deps.sh"
configure_and_build --target vozerudiv-demo
exec "$build_dir/tools/vozerudiv-demo/vozerudiv-demo" "$@"
