#!/usr/bin/env bash
# Sets up, then converts the bundled sample database.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
echo "demo: built into build/; the batch converter is not there yet."
