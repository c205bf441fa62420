#!/bin/bash
# Runs every command of the README's section "The programs" (its lines "    $ ...") as a user
# would, in one shell in a temporary folder holding a copy of examples/, with the suite's
# programs in PATH, then checks the files the section says they write.
# Usage: readme_commands.sh <source dir> <program dir>
set -euo pipefail
source_dir=$1
program_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source_dir/examples" "$work/examples"
commands=$(awk '/^## /{inside = ($0 == "## The programs")} inside && /^    \$ /{print substr($0, 7)}' \
  "$source_dir/README.md")
if [ -z "$commands" ]; then
  echo "no commands found in the README's section The programs" >&2
  exit 1
fi
cd "$work"
export PATH="$program_dir:$PATH" PELMO_PLOT_TERMINAL=none
unset PELMO
while IFS= read -r command; do
  echo "\$ $command"
  eval "$command" < /dev/null > "$work/last.out" 2>&1 || {
    cat "$work/last.out"
    echo "failed: $command" >&2
    exit 1
  }
done <<< "$commands"
for file in lysozyme_saxs.out m1-1.pdb m2-1.pdb m3-1.pdb models/modelavg.pdb models/mapprune.pdb \
    models/modelseed.pdb lysozyme00.alm lysozyme00.fit lysozy.pdb lysozy-1.fit; do
  [ -s "$file" ] || { echo "missing: $file" >&2; exit 1; }
done
grep -q "Normal termination" rigidfit.err || { echo "rigidfit did not end normally" >&2; exit 1; }
echo "every command of the section ran"
