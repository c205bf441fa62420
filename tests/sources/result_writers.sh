#!/bin/bash
# Every result of the suite is written through the unit table (libpelmo/sys/units.cpp and the
# routines over it): a stream of the standard library or of C opened for writing anywhere else
# would write a result that no check of the run sees (an input replaced, a part left by a full
# disk). This scan of the program and library sources fails on any such open outside the few
# places that write no result. Usage: result_writers.sh <source folder>
set -euo pipefail
cd "$1"
# The places that may open files for writing themselves, each with its reason.
allowed=(
  libpelmo/sys/units.cpp               # the unit table itself
  libpelmo/sys/held_name.cpp           # the empty lock companions of held names (never written)
  libpelmo/plot/gnuplot/gnuplot_backend.cpp  # the plot back end's scratch files for gnuplot
  libpelmo/plot/gnuplot/gnuplot_backend.hpp  # (their streams)
  libpelmo/sys/file_dialog.cpp         # the file dialogue's ini file (a setting, no result)
  pelmo/modelbench/startup.cpp         # the bench's work-directory ini file (a setting)
  pelmo/guinfit/curve_readers.cpp      # guinfit links no libpelmo; it checks its own writes
  pelmo/guinfit/guinfit.cpp            # (output_written) with the same code as the frame
  qwin/qw/session.cpp                  # a window test script's trace and clipboard files
  qwin/qw/session.hpp                  # (test support of the window layer)
)
pattern='std::ofstream|std::fstream[^;]*std::ios::(out|app|trunc)|fopen\([^;]*"[^"]*[wa+][^"]*"|std::ios::(out|app)\b[^;]*open|O_WRONLY|O_RDWR|O_CREAT'
found=$(grep -rEn --include='*.cpp' --include='*.hpp' "$pattern" libpelmo pelmo quarn qwin || true)
for file in "${allowed[@]}"; do
  found=$(grep -v "^$file:" <<< "$found" || true)
done
if [ -n "$found" ]; then
  echo "files opened for writing outside the output service:" >&2
  echo "$found" >&2
  exit 1
fi
echo "no result is written outside the output service"
