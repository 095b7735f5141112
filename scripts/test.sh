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
# - Another instance of the program is signed in beside the suites
#   (scripts/neighbour.sh; its lines start with "NEIGHBOUR:").
# - The suites labelled "date" run once more at each moment of the date
#   matrix (label "date-matrix"; cmake/SuiteDates.cmake), beside the other
#   suites in the same run. VOZERUDIV_DATE_MATRIX=0 leaves it out.
# - VOZERUDIV_AT_DATE=<moment> (one of the matrix's, e.g. month-end) runs
#   every suite at that moment instead, the whole run under the faked
#   clock (without the matrix; the build and the neighbour keep the real
#   one).
# - A suite still running at its bound (600 s unless it has its own) has
#   the stacks of its processes printed ("HANG:") before it is ended.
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

# Another instance of the program, signed in beside the suites for the
# whole run (scripts/neighbour.sh says who it runs as, and whether it
# signed in); VOZERUDIV_NEIGHBOUR=0 runs without it.
neighbour_dir="$build_dir/neighbour"
if [ "${VOZERUDIV_NEIGHBOUR:-1}" != 0 ]; then
  bash "$repo_root/scripts/neighbour.sh" start "$neighbour_dir"
  trap 'bash "$repo_root/scripts/neighbour.sh" stop "$neighbour_dir"' EXIT
fi
stop_neighbour() {
  trap - EXIT
  [ "${VOZERUDIV_NEIGHBOUR:-1}" = 0 ] || bash "$repo_root/scripts/neighbour.sh" stop "$neighbour_dir"
}

# Most suites wait on peers, X servers and sound servers rather than compute
# (two cores are a third busy with two at a time), so three run per core.
failed_log=Testing/Temporary/LastTestsFailed.log
test_jobs="${VOZERUDIV_TEST_JOBS:-$((jobs * 3))}"
# One phase: the suites the arguments select, then, when at most three of
# them failed, those once more, one at a time (scripts/test-phase.sh).
source "$repo_root/scripts/test-phase.sh"
phase_output="$(mktemp)"
total_passed=0
total_failed=0
status=0
# The date matrix (cmake/SuiteDates.cmake): the suites whose result depends
# on the date or the time of day, once more at each of its moments, under
# a faked clock (tests/support/date_matrix/at_date.py). Its suites run in
# the same run as the others, not after them: the longest start first and
# the short ones of both fill the cores to the end, where each phase of
# its own ended with a few long suites running alone (on two cores the
# tests of a fresh clone took 212 s less; docs/dev/measurements.md).
matrix=(-LE date-matrix)
at_date=()
if [ -n "${VOZERUDIV_AT_DATE:-}" ]; then
  at_date=(python3 "$repo_root/tests/support/date_matrix/at_date.py"
           --shim "$build_dir/tests/support/libvozerudiv_monotonic_sleep.so" "$VOZERUDIV_AT_DATE" --)
elif [ "${VOZERUDIV_DATE_MATRIX:-1}" != 0 ]; then
  echo "The date matrix: $(python3 "$repo_root/tests/support/date_matrix/at_date.py" --list | cut -d: -f1 | tr '\n' ' ')"
  matrix=()
fi
run_phase "the test phase" "${matrix[@]}" "$@" || status=$?
stop_neighbour
rm -f "$phase_output"
# The last line of the run.
echo "suites: $total_passed passed, $total_failed failed"
exit "$status"
