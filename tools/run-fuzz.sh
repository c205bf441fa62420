#!/usr/bin/env bash
# Runs every fuzz target of a PELMO_BUILD_FUZZ build for a bounded time each, several at once,
# on a corpus of its seeds (fuzz/seeds/<target>/) and the matching example and test files.
# A finding fails the run: its reproducer is printed in hex with the command that replays it.
# Usage: tools/run-fuzz.sh [build directory, default build-fuzz] [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build_dir=$(cd "${1:-build-fuzz}" && pwd)
seconds=${2:-20}
# One target a core: each runs on one thread, within its 2 GB limit of memory.
jobs=${PELMO_FUZZ_JOBS:-$(nproc)}
work=$(mktemp -d "${TMPDIR:-/tmp}/pelmo-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Example and fixture files that make good starting points, by target.
extra_seeds() {
  case "$1" in
    curve_files_fuzz) ls examples/*.dat tests/libpelmo/sys/data/*.dat 2>/dev/null ;;
    pdb_fuzz) ls tests/libpelmo/sasdata/data/*.pdb 2>/dev/null ;;
    guinfit_readers_fuzz) ;;  # the extension byte comes first: only the own seeds fit
  esac
}

run_target() {
  local target=$1 name
  name=$(basename "$target")
  local dir="$work/$name"
  mkdir -p "$dir/corpus" "$dir/run"
  cp "$source_dir/fuzz/seeds/$name/"* "$dir/corpus/" 2>/dev/null || true
  for seed in $(extra_seeds "$name"); do cp "$source_dir/$seed" "$dir/corpus/"; done
  # Each target works in its own directory: the readers write their scratch files there.
  if (cd "$dir/run" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=1024 -artifact_prefix="$dir/" -print_final_stats=1 \
        "$dir/corpus" >"$dir/log" 2>&1); then
    echo "fuzz $name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" |
                         grep -o '[0-9]*$') runs, no finding"
    return 0
  fi
  echo "fuzz $name: FINDING"
  tail -n 60 "$dir/log"
  for artifact in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* ; do
    [ -e "$artifact" ] || continue
    # Kept first: the dump below is cut short, and a cut pipe must not lose the reproducer.
    mkdir -p "$build_dir/fuzz-findings"
    cp "$artifact" "$build_dir/fuzz-findings/$name-$(basename "$artifact")"
    echo "reproducer $(basename "$artifact") ($(wc -c <"$artifact") bytes):"
    od -A d -t x1 -v "$artifact" | head -n 64 || true
    echo "replay: (cd a scratch directory && $target" \
         "$build_dir/fuzz-findings/$name-$(basename "$artifact"))"
  done
  return 1
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
pids=()
for target in "$build_dir"/fuzz/*_fuzz; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
  run_target "$target" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
