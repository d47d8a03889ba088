#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each for a given time on seeds made by the fixture and sample generators, as
# many at once as there are cores.
#
#   tools/fuzz.sh [--seconds S | --runs N] [--tools BUILD] [TARGET...]
#                                             (default: 30 seconds, every target)
#
# --runs gives a repeatable short run (fixed random seeds), as the test command uses: each
# target's runs are shared by one process per core, each with a seed of its own, so that
# the slowest target does not hold up the end alone.
# --tools takes the seed generators from a build tree that already has them (the test
# command's own), instead of building a tree of their own.
# Findings land in build/fuzz/findings/TARGET/; the exit status is non-zero if any.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=30
runs=
case "${1:-}" in
  --seconds) seconds=$2; shift 2 ;;
  --runs) runs=$2; shift 2 ;;
esac
gen=
if [ "${1:-}" = --tools ]; then gen=$2; shift 2; fi
build=build/fuzz
jobs=-j"$(nproc)"

# A build that fails shows the end of its log instead of ending the script silently.
quietly() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    echo "fuzz: failed: $*" >&2
    tail -30 "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}
# The seed generators are ordinary programs, built without fuzzing instrumentation.
if [ -z "$gen" ]; then
  gen=build/fuzz-tools
  cmake -S . -B "$gen" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAFTLENS_VIEWER=OFF -DDRAFTLENS_TESTS=OFF \
        -DDRAFTLENS_BENCH=OFF >/dev/null
  quietly cmake --build "$gen" "$jobs" --target gen-sample make-fixture draftlens-convert
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0 -DDRAFTLENS_FUZZ=ON -DDRAFTLENS_VIEWER=OFF -DDRAFTLENS_TESTS=OFF -DDRAFTLENS_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^ *dl_fuzz_target(\([a-z_0-9]*\).*/\1/p' tests/fuzz/CMakeLists.txt tests/fuzz/*.cmake 2>/dev/null)
fi
quietly cmake --build "$build" "$jobs" --target "${targets[@]}"

# Seeds: the sample drawing, two generated variants and every named fixture.
seeds=$build/seeds
rm -rf "$seeds" && mkdir -p "$seeds/files"
"$gen/tools/dev/sample/gen-sample" "$seeds/files" --name SAMPLE
"$gen/tools/dev/sample/gen-sample" "$seeds/files" --name GROWN --records 3000 --seed 7
for f in $("$gen/tools/dev/fixture/make-fixture" --list); do "$gen/tools/dev/fixture/make-fixture" "$f" "$seeds/files/$f"; done
bash tests/fuzz/make_seeds.sh "$seeds/files" "$seeds" "$gen/tools/convert/draftlens-convert"

# Leaks of system libraries that live as long as the process are not findings.
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# One process per core at a time (each fuzzes on one thread); each part of a target writes
# its log, and the outcomes are told in target order once all have run.
cores=$(nproc)
parts=1
[ -n "$runs" ] && parts=$cores
fuzz_part() {
  local t=$1 k=$2 corpus=$build/corpus/$1 findings=$build/findings/$1 limit
  if [ -n "$runs" ]; then
    limit=(-runs=$(( (runs + parts - 1) / parts )) -seed="$k")
  else
    limit=(-max_total_time="$seconds")
  fi
  if "$build/tests/fuzz/$t" "$corpus" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 \
        -max_len=1048576 -artifact_prefix="$findings/" -print_final_stats=1 > "$build/$t.$k.log" 2>&1; then
    echo ok > "$build/$t.$k.status"
  else
    echo fault > "$build/$t.$k.status"
  fi
}
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  [ -d "$seeds/$t" ] && cp -n "$seeds/$t"/* "$build/corpus/$t"/ 2>/dev/null || true
  rm -f "$build/$t".*.status "$build/$t".*.log
  echo "fuzz: $t for ${runs:+$runs runs}${runs:-${seconds}s}"
  for k in $(seq 1 "$parts"); do
    fuzz_part "$t" "$k" &
    while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n || true; done
  done
done
wait
status=0
for t in "${targets[@]}"; do
  for k in $(seq 1 "$parts"); do
    log=$build/$t.$k.log
    if [ "$(cat "$build/$t.$k.status" 2>/dev/null)" != ok ]; then
      echo "fuzz: $t FOUND A FAULT; see $log and $build/findings/$t/"
      tail -n 40 "$log"
      status=1
    else
      echo "fuzz: $t${runs:+ (part $k of $parts)}"
      grep -E "^stat::(number_of_executed_units|peak_rss_mb)|cov:" "$log" | tail -n 3 || true
    fi
  done
done
exit $status
