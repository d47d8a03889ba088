#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
build=build/asan
# Each target's sources are compiled a batch at a time (a unity build): the shared headers
# are read once a batch, which takes some 40 % off the build. The desktop program and the
# package are built file by file (tools/run.sh, tools/package.sh), so both ways stay sound.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAFTLENS_SANITIZE=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
# Every test but the short fuzzing run, on every core; then the fuzzing run alone, since
# it builds a tree of its own with every core.
ctest --output-on-failure -j"$(nproc)" -LE fuzz
ctest --output-on-failure -L fuzz
