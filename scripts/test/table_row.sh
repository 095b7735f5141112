# What the scripts' test tables share: whether a row's status is the one
# wanted (0, or any failure), and the row's report. Sourced; the caller
# exits with $failures.
failures=0

# row_status WANTED STATUS: what is wrong with STATUS, or "ok".
row_status() {
  if [ "$1" = 0 ] && [ "$2" -ne 0 ]; then
    echo "status $2, wanted 0"
  elif [ "$1" != 0 ] && [ "$2" -eq 0 ]; then
    echo "status 0, wanted a failure"
  else
    echo ok
  fi
}

# report_row NAME RESULT OUTPUT: a failed row shows the script's output.
report_row() {
  if [ "$2" = ok ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1: $2"
    printf '%s\n' "$3" | sed 's/^/  /'
    failures=$((failures + 1))
  fi
}
