#!/usr/bin/env bash
# The checking run of CI: builds the library, the programs, the tests and the fuzz targets
# once more with clang under AddressSanitizer and UndefinedBehaviorSanitizer (build-fuzz/),
# runs every test there, then every fuzz target for a bounded time (tools/run-fuzz.sh).
# Leaks inside third-party libraries (Qt, fontconfig, glib) are suppressed by
# .ci/lsan.supp; leaks of our own code still fail.
# Usage: tools/run-sanitized.sh [seconds per fuzz target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=${PELMO_BUILD_JOBS:-$(nproc)}
# -O1, as the sanitizers advise: their reports stay exact and the build takes a third less time
# than at -O2; the sanitizers add the line tables that their reports need.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DPELMO_BUILD_FUZZ=ON -DPELMO_BUILD_TESTS=ON \
  -DPELMO_BUILD_BENCHMARKS=OFF
cmake --build build-fuzz -j "$jobs"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export LSAN_OPTIONS="suppressions=$(pwd)/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Both steps run, so one CI run reports failed tests and fuzz findings together.
# Left out here: whole annealing runs whose every routine the shorter tests cover, and which
# take many minutes under the sanitizers (the Release run above keeps them).
long_runs='^(BeadshapeModels\.ElongatedBodies|PoolselectJob\.DefaultJobWithoutAndWithASizeList|EndToEnd\.LysozymePairFromItsStartModel|RigidfitAnnealing\.(InteractiveDefaultsOnTheKnownAnswer|ContactConditionHonouredFromTheDefaults)|UnitreconKnownAnswer\.LysozymeDimerLoops|TailgrowKnownAnswer\.LysozymeTail|LoopfillAnnealing\.KnownAnswerLysozymeLoop|LoopfillContacts\.NoResidueSitsOnAnotherOnLoopsOfSeveralPlaces|Readme\.ProgramsSectionCommands|Programs\.PlantedLinksChangeNothing|Programs\.RefusedAnswersEndWithTheReason|Programs\.PicturesAreWholeInEveryTerminal|Programs\.NumbersThatCannotBeDataAreRefused|Programs\.AFullDiskLeavesEarlierResultsWhole)$'
# ... and the runs under an address-space cap (ulimit -v): AddressSanitizer reserves terabytes
# of address space for its shadow memory, so a capped program cannot even start.
capped_runs='^(ProgramFrameRun|DomainlinkProgram)\.ExhaustedMemoryStopsTheRun$'
tests=0
ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -E "$long_runs|$capped_runs" || tests=$?
fuzz=0
bash tools/run-fuzz.sh build-fuzz "${1:-20}" || fuzz=$?
[ "$tests" -eq 0 ] && [ "$fuzz" -eq 0 ]
