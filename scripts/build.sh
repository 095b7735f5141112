#!/usr/bin/env bash
# Installs what is missing and builds everything into build/.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$repo_root/scripts/install-deps.sh"
configure_and_build "$@"
