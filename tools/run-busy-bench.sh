#!/usr/bin/env bash
# Runs a benchmark program on a set of cores while busy loops hold some of them, as other jobs
# hold the cores of a shared machine: one loop pinned to each core of the second set, ended
# when the benchmark ends. Anything after the program is passed to it.
# Usage: tools/run-busy-bench.sh CORES BUSY_CORES PROGRAM [ARGUMENTS...]
#   e.g. tools/run-busy-bench.sh 0-3 0,1 build/benchmarks/atom_amplitudes_bench
#   (BUSY_CORES "-" for none)
set -euo pipefail
if [ "$#" -lt 3 ]; then
  echo "usage: $0 CORES BUSY_CORES PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
cores=$1
busy=$2
shift 2
loops=()
stop_loops() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_loops EXIT
if [ "$busy" != "-" ]; then
  IFS=, read -r -a busy_list <<< "$busy"
  for core in "${busy_list[@]}"; do
    taskset -c "$core" sh -c 'while :; do :; done' &
    loops+=("$!")
  done
fi
taskset -c "$cores" "$@"
