# The test run's phase, sourced by scripts/test.sh (and its test,
# scripts/test/test_phase_test.sh): runs ctest over the suites the
# arguments select and, when at most three failed, those once more, one at
# a time. Reads test_jobs, phase_output, failed_log and at_date (a command
# prefix, maybe empty); adds to total_passed and total_failed; returns
# non-zero when a suite failed (and failed again when run once more).
run_phase() {
  local title="$1"
  shift
  local started=$SECONDS phase_status=0
  rm -f "$failed_log"
  # ctest's own status, not tee's: the run fails when a suite failed.
  "${at_date[@]}" ctest --output-on-failure --timeout 600 -j "$test_jobs" "$@" 2>&1 | tee "$phase_output" &&
    phase_status=0 || phase_status=${PIPESTATUS[0]}
  local counts
  counts=$(sed -n 's/.* \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$phase_output" | tail -n 1)
  local failed_now="${counts% *}" total_now="${counts#* }"
  # Suites run against real servers, X and sound servers, three to a core: a
  # suite that lost a race under that load once is run again, alone. It is
  # still named below, every time, so that the race gets found; two failures
  # in a row, or more than a few suites failing, fail the run.
  if [ "$phase_status" -ne 0 ] && [ -s "$failed_log" ] && [ "$(wc -l < "$failed_log")" -le 3 ]; then
    echo "Running the suites that failed once more, one at a time:"
    sed 's/^/  /' "$failed_log"
    local again
    again=$(cat "$failed_log")
    if "${at_date[@]}" ctest --output-on-failure --timeout 600 --rerun-failed; then
      echo "INTERMITTENT: these suites failed under the full load and passed when run again:"
      printf '%s\n' "$again" | sed 's/^/  /'
      phase_status=0
    fi
  fi
  if [ -n "$counts" ]; then
    [ "$phase_status" -eq 0 ] && failed_now=0
    total_failed=$((total_failed + failed_now))
    total_passed=$((total_passed + total_now - failed_now))
  fi
  echo "$title: $((SECONDS - started)) s"
  return "$phase_status"
}
