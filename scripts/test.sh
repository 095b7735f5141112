#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
#
#   scripts/test.sh [ctest arguments]      e.g. -R Contacts, --repeat until-fail:3
#
# What a newcomer would not guess:
# - The build folder is build/ (VOZERUDIV_BUILD_DIR), and an existing one
#   keeps the CMake settings it was configured with: VOZERUDIV_CMAKE_ARGS
#   counts only for a new folder (remove build/ to change them).
# - Three suites run per core (VOZERUDIV_TEST_JOBS overrides; build jobs:
#   VOZERUDIV_JOBS, all cores by default): most wait on servers, not compute.
# - A run where at most three suites failed runs those once more, one at a
#   time; if they pass then, the run passes but prints an "INTERMITTENT:"
#   line naming them, so that the race is still found.
# - The arguments go to the full ctest run; the rerun names only the
#   suites that failed.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$repo_root/scripts/install-deps.sh"
# A packager's build, without tests and benchmarks, must still configure:
# configured only (seconds), into a folder thrown away.
packager_dir=$(mktemp -d)
if ! cmake -S "$repo_root" -B "$packager_dir" -G Ninja -DVOZERUDIV_BUILD_TESTS=OFF -DVOZERUDIV_BUILD_BENCHMARKS=OFF \
    > "$packager_dir/configure.log" 2>&1; then
  cat "$packager_dir/configure.log"
  echo "A build with -DVOZERUDIV_BUILD_TESTS=OFF -DVOZERUDIV_BUILD_BENCHMARKS=OFF does not configure."
  rm -rf "$packager_dir"
  exit 1
fi
rm -rf "$packager_dir"
configure_and_build
cd "$build_dir"
# Most suites wait on peers, X servers and sound servers rather than compute
# (two cores are a third busy with two at a time), so three run per core.
failed_log=Testing/Temporary/LastTestsFailed.log
rm -f "$failed_log"
status=0
ctest --output-on-failure --timeout 600 -j "${VOZERUDIV_TEST_JOBS:-$((jobs * 3))}" "$@" || status=$?
# Suites run against real servers, X and sound servers, three to a core: a
# suite that lost a race under that load once is run again, alone. It is
# still named below, every time, so that the race gets found; two failures
# in a row, or more than a few suites failing, fail the run.
if [ "$status" -ne 0 ] && [ -s "$failed_log" ] && [ "$(wc -l < "$failed_log")" -le 3 ]; then
  echo "Running the suites that failed once more, one at a time:"
  sed 's/^/  /' "$failed_log"
  again=$(cat "$failed_log")
  if ctest --output-on-failure --timeout 600 --rerun-failed; then
    echo "INTERMITTENT: these suites failed under the full load and passed when run again:"
    printf '%s\n' "$again" | sed 's/^/  /'
    status=0
  fi
fi
exit "$status"
