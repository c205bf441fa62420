#!/bin/bash
# Runs every command of the README's section "The programs" (its lines "    $ ...") as a user
# would, in one shell started in a folder outside the tree, with the suite's programs in PATH,
# `src` naming the source tree and a home folder of its own; then checks the files the section
# says they write, and that the tree's examples are as they were.
# Usage: readme_commands.sh <source dir> <program dir>
set -euo pipefail
source_dir=$(cd "$1" && pwd)
program_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case "$work/" in
  "$source_dir"/*) echo "the temporary folder $work lies inside the tree" >&2; exit 1 ;;
esac
commands=$(awk '/^## /{inside = ($0 == "## The programs")} inside && /^    \$ /{print substr($0, 7)}' \
  "$source_dir/README.md")
if [ -z "$commands" ]; then
  echo "no commands found in the README's section The programs" >&2
  exit 1
fi
examples_sum() { (cd "$source_dir/examples" && find . -type f | LC_ALL=C sort | xargs md5sum); }
examples_before=$(examples_sum)
mkdir "$work/home" "$work/start"
cd "$work/start"
export HOME="$work/home" PATH="$program_dir:$PATH" PELMO_PLOT_TERMINAL=none
unset PELMO
src=$source_dir
while IFS= read -r command; do
  echo "\$ $command"
  eval "$command" < /dev/null > "$work/last.out" 2>&1 || {
    cat "$work/last.out"
    echo "failed: $command" >&2
    exit 1
  }
done <<< "$commands"
cd "$HOME/lyso"
for file in lysozyme_saxs.out m1-1.pdb m2-1.pdb m3-1.pdb models/modelavg.pdb models/mapprune.pdb \
    models/modelseed.pdb lysozyme00.alm lysozyme00.fit lysozy.pdb lysozy-1.fit; do
  [ -s "$file" ] || { echo "missing: $file" >&2; exit 1; }
done
grep -q "Normal termination" rigidfit.err || { echo "rigidfit did not end normally" >&2; exit 1; }
[ "$(examples_sum)" = "$examples_before" ] || { echo "the tree's examples changed" >&2; exit 1; }
[ -z "$(ls -A "$work/start")" ] || { echo "files left in the starting folder" >&2; exit 1; }
echo "every command of the section ran"
