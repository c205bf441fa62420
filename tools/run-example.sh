#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs its main job on the bundled example:
# the automatic Guinier analysis of a measured curve.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMO_BUILD_TESTS=OFF \
  -DPELMO_BUILD_BENCHMARKS=OFF
cmake --build build -j "$(nproc)"
if [ -x build/bin/guinfit ]; then
  build/bin/guinfit examples/conalbumin_sans.dat
else
  echo "The suite is built (library only so far); no program to run yet."
fi
