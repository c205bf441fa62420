#!/usr/bin/env bash
# Installs what is missing, builds the library, the programs, the tests and the benchmarks,
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMO_BUILD_TESTS=ON \
  -DPELMO_BUILD_BENCHMARKS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
