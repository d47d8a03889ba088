#!/usr/bin/env bash
# Builds the Debian package build/package/draftlens_<version>_amd64.deb from a Release
# build installed under /usr, and checks it with lintian when that is installed
# (`apt-get install lintian`). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DDRAFTLENS_TESTS=OFF -DDRAFTLENS_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/draftlens_*_amd64.deb)
echo "$deb"
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" || true
fi
