#!/usr/bin/env bash
# Installs what is missing and builds everything into build/.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$repo_root/scripts/install-deps.sh"
# Everything: the default targets and the benchmarks, which CI leaves out.
[ $# -gt 0 ] || set -- --target all benchmarks
configure_and_build "$@"
