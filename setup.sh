#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12), then configures and
# builds into build/. Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build g++ pkg-config
  libsqlite3-dev mdbtools-dev mdbtools libicu-dev
  libgtest-dev libgmock-dev nlohmann-json3-dev libcli11-dev
  qt6-base-dev qt6-translations-l10n
  clang libclang-rt-14-dev
  dosfstools fusefat
  lintian appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The JET reader cross-check runs on Node.js; any node with npm will do.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- JET writer cross-check: the pinned mdb-reader package (tests/jet/mdb-reader) ---
if [ ! -d tests/jet/mdb-reader/node_modules/mdb-reader ]; then
  echo "setup: installing mdb-reader for the JET writer's cross-check"
  (cd tests/jet/mdb-reader && npm ci --no-audit --no-fund --loglevel=error) ||
    echo "setup: npm ci failed; the mdb-reader cross-check tests will be skipped" >&2
fi
# --- end of the JET writer block ---

build_type=${SARVELLO_BUILD_TYPE:-RelWithDebInfo}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" ${SARVELLO_CMAKE_ARGS:-}
cmake --build build
