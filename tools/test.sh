#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
build=build/asan
# Each target's sources are compiled as one (a unity build): the headers they share are
# read once a target instead of once a file. The desktop program and the package are built
# file by file (tools/run.sh, tools/package.sh), so the sources stay sound both ways.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAFTLENS_SANITIZE=ON -DCMAKE_UNITY_BUILD=ON \
      -DCMAKE_UNITY_BUILD_BATCH_SIZE=0 >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
# Every test but the short fuzzing run, on every core; then the fuzzing run alone, since
# it builds a tree of its own with every core.
ctest --output-on-failure -j"$(nproc)" -LE fuzz
ctest --output-on-failure -L fuzz
