#!/bin/bash
# The programs the README names for their usage keys: each prints its usage for the key, ends
# with status 0 and leaves no file in its working folder, not even one it would append to.
# Usage: usage_keys.sh <program dir>
set -euo pipefail
program_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PELMO_PLOT_TERMINAL=none
unset PELMO
runs=()
for program in atomscat neutscat formgen fracfit beadshape beadchain beadchainp modelpick \
    modelalign modelavg mapprune modelseed modelclust guinfit; do
  runs+=("$program /help")
done
runs+=("stackfit13 /h" "stackfit20 /h" "fastshape --help" "guinfit --help")
failures=0
for run in "${runs[@]}"; do
  read -r program key <<< "$run"
  folder="$work/${program}${key//[\/-]/_}"
  mkdir "$folder"
  status=0
  (cd "$folder" && "$program_dir/$program" "$key" < /dev/null > "$work/output" 2>&1) || status=$?
  left=$(ls -A "$folder")
  if [ "$status" -ne 0 ] || [ ! -s "$work/output" ] || [ -n "$left" ]; then
    echo "$run: status $status, files left: ${left:-none}" >&2
    head -5 "$work/output" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "${#runs[@]} usage runs, no file left"
