#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$repo_root/scripts/install-deps.sh"
configure_and_build
cd "$build_dir"
# Most suites wait on peers, X servers and sound servers rather than compute
# (two cores are a third busy with two at a time), so three run per core.
ctest --output-on-failure --timeout 600 -j "${VOZERUDIV_TEST_JOBS:-$((jobs * 3))}" "$@"
