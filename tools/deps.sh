#!/usr/bin/env bash
# Installs the Debian packages that building and testing Draftlens need, only when
# something is missing. Quiet when everything is there. Run as root.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config git file
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev libgl-dev fonts-dejavu-core
  libdeflate-dev libsqlite3-dev sqlite3 libgtest-dev libgmock-dev libbenchmark-dev
  libgdal-dev gdal-bin libgeos-dev python3-pyproj python3-fiona
  postgresql-15 postgresql-15-postgis-3 postgis
  hershey-fonts-data
  python3 python3-ezdxf zip unzip poppler-utils libxml2-utils
  xvfb xauth
  clang libclang-rt-14-dev lld
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
