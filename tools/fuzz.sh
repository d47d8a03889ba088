#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each for a given time on seeds made by the fixture and sample generators, as
# many at once as there are cores.
#
#   tools/fuzz.sh [--seconds S | --runs N] [--tools BUILD] [TARGET...]
#                                             (default: 30 seconds, every target)
#
# --runs gives a repeatable short run (fixed random seed), as the test command uses.
# --tools takes the seed generators from a build tree that already has them (the test
# command's own), instead of building a tree of their own.
# Findings land in build/fuzz/findings/TARGET/; the exit status is non-zero if any.
set -euo pipefail
cd "$(dirname "$0")/.."
limit=(-max_total_time=30)
what="30s"
case "${1:-}" in
  --seconds) limit=(-max_total_time="$2"); what="${2}s"; shift 2 ;;
  --runs) limit=(-runs="$2" -seed=1); what="$2 runs"; shift 2 ;;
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
      -DDRAFTLENS_FUZZ=ON -DDRAFTLENS_VIEWER=OFF -DDRAFTLENS_TESTS=OFF -DDRAFTLENS_BENCH=OFF >/dev/null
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
# One target per core at a time (each fuzzes on one thread); each writes its log, and its
# outcome is told in target order once all have run.
fuzz_one() {
  local t=$1 corpus=$build/corpus/$1 findings=$build/findings/$1
  mkdir -p "$corpus" "$findings"
  [ -d "$seeds/$t" ] && cp -n "$seeds/$t"/* "$corpus"/ 2>/dev/null || true
  if "$build/tests/fuzz/$t" "$corpus" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 \
        -max_len=1048576 -artifact_prefix="$findings/" -print_final_stats=1 > "$build/$t.log" 2>&1; then
    echo ok > "$build/$t.status"
  else
    echo fault > "$build/$t.status"
  fi
}
cores=$(nproc)
for t in "${targets[@]}"; do
  rm -f "$build/$t.status"
  echo "fuzz: $t for $what"
  fuzz_one "$t" &
  while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n || true; done
done
wait
status=0
for t in "${targets[@]}"; do
  if [ "$(cat "$build/$t.status" 2>/dev/null)" != ok ]; then
    echo "fuzz: $t FOUND A FAULT; see $build/$t.log and $build/findings/$t/"
    tail -n 40 "$build/$t.log"
    status=1
  else
    echo "fuzz: $t"
    grep -E "^stat::(number_of_executed_units|peak_rss_mb)|cov:" "$build/$t.log" | tail -n 3 || true
  fi
done
exit $status
