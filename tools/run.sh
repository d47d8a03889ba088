#!/usr/bin/env bash
# Installs what is missing, builds Draftlens and opens the bundled sample drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAFTLENS_TESTS=OFF -DDRAFTLENS_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
sample=(samples/SITEPLAN.PL1 samples/SITEPLAN.PL2 samples/SITEPLAN.CRD)

if [ ! -x "$build/host/draftlens" ]; then
  # Without the desktop program, show what the drawing holds.
  exec "$build/tools/convert/draftlens-convert" --summary "${sample[@]}"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Draftlens on a virtual X server (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/host/draftlens" "${sample[@]}"
fi
exec "$build/host/draftlens" "${sample[@]}"
