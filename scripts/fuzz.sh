#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (only they and
# what they link) and runs each for a bounded time on a working copy of its
# checked-in seed corpus.
#
#   scripts/fuzz.sh [seconds-per-target] [target-name...]
#
# Default: 60 s for every target. A crash, leak or sanitizer report stops
# the run with the reproducer in build-fuzz/artifacts/; replay it with
# build-fuzz/<path>/<target> <file>. A target whose seed folder has a
# dictionary beside it (corpus/<target>.dict: the names of its vocabulary)
# runs with it, so that the fuzzer finds the nestings of the document; one
# with an options file beside it (corpus/<target>.options: libFuzzer flags,
# such as -max_len for a target that must reach large inputs) gets those.
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds="${1:-60}"
shift || true
fuzz_dir="${VOZERUDIV_FUZZ_DIR:-$repo_root/build-fuzz}"

bash "$repo_root/scripts/install-deps.sh"
if [ ! -f "$fuzz_dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$repo_root" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOZERUDIV_FUZZ=ON -DVOZERUDIV_BUILD_TESTS=OFF -DVOZERUDIV_BUILD_BENCHMARKS=OFF
fi
cmake --build "$fuzz_dir" -j "$jobs" --target fuzzers

mkdir -p "$fuzz_dir/artifacts" "$fuzz_dir/corpus"
status=0
# Each line of fuzzers.txt: the executable and its seed corpus folder.
while read -r fuzzer seeds; do
  name="$(basename "$fuzzer")"
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  work="$fuzz_dir/corpus/$name"
  mkdir -p "$work"
  dict=()
  if [ -f "$seeds.dict" ]; then dict=("-dict=$seeds.dict"); fi
  options=()
  if [ -f "$seeds.options" ]; then read -r -a options < "$seeds.options"; fi
  echo "fuzz: $name for ${seconds}s${dict:+ with its dictionary}"
  if ! "$fuzzer" "${dict[@]}" "${options[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$fuzz_dir/artifacts/$name-" "$work" "$seeds" \
      > "$fuzz_dir/$name.log" 2>&1; then
    echo "fuzz: $name FAILED, see $fuzz_dir/$name.log"
    tail -n 40 "$fuzz_dir/$name.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|cov:" "$fuzz_dir/$name.log" | tail -n 2 | sed "s/^/fuzz: $name: /"
  fi
done < "$fuzz_dir/fuzzers.txt"
exit $status
