#!/usr/bin/env bash
# Sets up, makes the bundled sample database and converts it into out/demo/.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh

database=build/sample/orario-belvana.mdb
output=out/demo
mkdir -p "$output"

categories=()
while IFS= read -r category; do
  [ -n "$category" ] && categories+=(--passenger-category "$category")
done < build/sample/passenger-categories.txt

echo
echo "demo: converting $database (passenger categories: $(paste -sd, build/sample/passenger-categories.txt))"
build/cli/sarvello-cli "$database" "$output" "${categories[@]}"

echo
echo "demo: the communication is in $(pwd)/$output:"
while IFS= read -r file; do
  printf '  %-20s %6d lines\n' "$file" "$(wc -l < "$output/$file")"
done < <(build/tools/communication-files)
