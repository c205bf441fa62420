#!/bin/bash
# Reads the plan of tools/install-deps.sh (its --simulate run, which shows apt-get -s) against
# stand-ins of this machine's dpkg status file: one where gnuplot-qt is the installed gnuplot,
# one with no gnuplot at all. python3-markdown is left out of both, so that apt-get always has
# something to plan. Exits 77 (skipped) where there is no dpkg or no apt package list to plan from.
# Usage: install_deps_plan.sh <source dir>
set -euo pipefail
source_dir=$1
command -v apt-get >/dev/null && command -v dpkg-query >/dev/null && [ -r /var/lib/dpkg/status ] ||
  { echo "no dpkg here"; exit 77; }
apt-cache show gnuplot-nox python3-markdown >/dev/null 2>&1 ||
  { echo "no package list naming gnuplot-nox and python3-markdown here"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes the machine's status file without the stanzas of the named packages.
status_without() {
  awk -v names=" $* " '
    BEGIN { RS = ""; ORS = "\n\n" }
    { split($0, lines, "\n"); name = substr(lines[1], 10) }
    lines[1] ~ /^Package: / && index(names, " " name " ") { next }
    { print }' /var/lib/dpkg/status
}

# Runs the script's plan against the status file $1 (dpkg reads a database folder's file
# "status"); its output goes to $1.plan.
plan_with() {
  printf 'Dir::State::status "%s";\n' "$1" > "$1.conf"
  APT_CONFIG="$1.conf" bash "$source_dir/tools/install-deps.sh" --simulate > "$1.plan" 2>&1 || {
    cat "$1.plan"
    echo "the plan did not run" >&2
    exit 1
  }
}

expect_in_plan() {
  grep -q -- "$2" "$1.plan" || { cat "$1.plan"; echo "not in the plan: $2" >&2; exit 1; }
}
expect_not_in_plan() {
  ! grep -q -- "$2" "$1.plan" || { cat "$1.plan"; echo "in the plan: $2" >&2; exit 1; }
}

# gnuplot-qt installed, as after "apt-get install gnuplot-qt": its stanza carries the
# dependencies of this machine's gnuplot, so that the stand-in is consistent.
mkdir "$work/qt" "$work/none" "$work/old"
with_qt=$work/qt/status
status_without gnuplot-nox gnuplot-qt gnuplot-x11 python3-markdown > "$with_qt"
cat >> "$with_qt" <<'STANZA'
Package: gnuplot-qt
Status: install ok installed
Priority: optional
Section: math
Architecture: amd64
Version: 5.4.4+dfsg1-2+b2~standin
Replaces: gnuplot-nox, gnuplot-x11
Provides: gnuplot, gnuplot-nox, gnuplot-x11
Conflicts: gnuplot-nox, gnuplot-x11
Description: stand-in for the test of the set-up's plan

STANZA
plan_with "$with_qt"
expect_in_plan "$with_qt" "^To install: python3-markdown$"
expect_in_plan "$with_qt" "^Inst python3-markdown "
expect_not_in_plan "$with_qt" "^Inst gnuplot"
expect_not_in_plan "$with_qt" "^Remv gnuplot-qt"

# An old gnuplot 4 does not serve; with none at all gnuplot-nox is planned.
no_gnuplot=$work/none/status
status_without gnuplot-nox gnuplot-qt gnuplot-x11 python3-markdown > "$no_gnuplot"
plan_with "$no_gnuplot"
expect_in_plan "$no_gnuplot" "^To install: python3-markdown gnuplot-nox$"
expect_in_plan "$no_gnuplot" "^Inst gnuplot-nox "
old_gnuplot=$work/old/status
sed 's/^Version: 5.4.4+dfsg1-2+b2~standin$/Version: 4.6.6-3/' "$with_qt" > "$old_gnuplot"
plan_with "$old_gnuplot"
expect_in_plan "$old_gnuplot" "^To install: python3-markdown gnuplot-nox$"
echo "the set-up keeps an installed gnuplot 5 and plans gnuplot-nox only without one"
