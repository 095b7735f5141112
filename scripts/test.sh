#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$repo_root/scripts/install-deps.sh"
configure_and_build
cd "$build_dir"
ctest --output-on-failure --timeout 600 -j "$jobs" "$@"
