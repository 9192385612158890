#!/usr/bin/env bash
# Sets up (packages, build into build/) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
# CI builds with warnings as errors.
if [ "${CI:-}" = true ]; then
  export SARVELLO_CMAKE_ARGS="${SARVELLO_CMAKE_ARGS:-} -DSARVELLO_WERROR=ON"
fi
./setup.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
