#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs its main job on the bundled example:
# the automatic Guinier analysis (guinfit) of a measured SANS curve of conalbumin.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMO_BUILD_TESTS=OFF \
  -DPELMO_BUILD_BENCHMARKS=OFF
cmake --build build -j "$(nproc)"
echo "\$ build/bin/guinfit examples/conalbumin_sans.dat"
build/bin/guinfit examples/conalbumin_sans.dat
