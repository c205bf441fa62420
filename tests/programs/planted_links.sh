#!/bin/bash
# Every program the build makes, run as a user would on small inputs in a folder of its own,
# with a link planted at each file the program writes (its results, logs, status and exchange
# files): a symbolic and a hard link from that name to one of the run's inputs, and a link of
# another user (nobody, through setpriv) to a file of root's in a private folder, or to a name
# there that no file has, the folder of the run being sticky and writable by every user, the
# run as root. No run may change anything: every input keeps its bytes (md5), root's file keeps
# its bytes, no file appears where a dangling link pointed, and the run ends with status 0 or 1.
# The run either refuses the name with the file and the reason, or removes or replaces the link
# itself (an old result deleted first), or takes the planted name for an input and stops on it,
# or, the name being taken, writes elsewhere; the counts of each are printed at the end.
# A program of the build without a row in the table fails the test; rows without a run yet
# name their reason and are listed. Rows run four at a time (PELMO_LINKS_JOBS another count).
# Usage: planted_links.sh <source dir> <program dir> [program...]   (programs: only those rows)
set -uo pipefail
others=false
if [ "$(id -u)" = 0 ] && [ -x /usr/bin/setpriv ]; then others=true; fi

# The inputs the rows take, made once (program_pool.sh).
source "$(dirname "${BASH_SOURCE[0]}")/program_pool.sh"
start_program_table "$@" || exit 1
chmod 711 "$work"


sums() { (cd "$1" && md5sum $2); }

# Runs one case in a fresh sticky folder, with a link of the kind `kind` at `name`.
run_case() {
  local program=$1 inputs=$2 command=$3 answers=$4 name=$5 kind=$6
  local case_dir="$row_dir/case"
  local what="$program, $name as a $kind link"
  rm -rf "$case_dir"
  mkdir "$case_dir" && chmod 1777 "$case_dir" || { fail "$what: no folder for the case"; return; }
  local file
  for file in $inputs; do
    cp "$pool/$file" "$case_dir/" || { fail "$what: $file not copied"; return; }
  done
  local target=${inputs%% *}
  (
    cd "$case_dir" || exit 1
    case $kind in
      symbolic) ln -s "$target" "$name" ;;
      hard) ln "$target" "$name" ;;
      other) setpriv --reuid=65534 --regid=65534 --clear-groups ln -s "$victim" "$name" ;;
      dangling) setpriv --reuid=65534 --regid=65534 --clear-groups ln -s "$absent" "$name" ;;
    esac
  ) || { fail "$what: the link was not made"; return; }
  local before
  before=$(sums "$case_dir" "$inputs")
  local status=0 started=$SECONDS
  (cd "$case_dir" && printf "$answers" | timeout 120 bash -c "$command" > "$row_dir/run.out" 2>&1) ||
    status=$?
  case $status in 0 | 1) ;; *) fail "$what: status $status" ;; esac
  [ "$(sums "$case_dir" "$inputs")" = "$before" ] || fail "$what: an input changed"
  [ "$(cat "$victim")" = "root's own file" ] || {
    fail "$what: root's file changed"
    echo "root's own file" > "$victim"
  }
  [ ! -e "$absent" ] || { fail "$what: a file appeared where the link pointed"; rm -f "$absent"; }
  # The run refused the name, with the file and the reason; or it removed or replaced the link
  # itself (an old result deleted first, a temporary renamed over the name); or it took the
  # planted name for an input and stopped on it; or, the name being taken, it wrote elsewhere.
  local refusal
  case $kind in
    symbolic | hard) refusal=$(grep "replace" "$row_dir/run.out" | grep -F -e "$target" -e "$name") ;;
    other | dangling)
      refusal=$(grep -F "$name: a link of another user (uid 65534) in a shared folder, not followed" \
        "$row_dir/run.out") ;;
  esac
  local verdict
  if [ -n "$refusal" ]; then
    verdict=refused
  elif [ "$kind" = hard ] &&
    [ "$(stat -c %i "$case_dir/$target")" != "$(stat -c %i "$case_dir/$name" 2> /dev/null)" ]; then
    verdict=replaced
  elif [ "$kind" != hard ] && [ ! -L "$case_dir/$name" ]; then
    verdict=replaced
  elif [ "$status" = 1 ] && grep -qF "$name" "$row_dir/run.out"; then
    verdict=stopped
  elif [ "$status" = 0 ]; then
    verdict=untouched
  else
    fail "$what: status 1 without a word of $name"
    tail -3 "$row_dir/run.out" >&2
    return
  fi
  verdicts[$verdict]=$((${verdicts[$verdict]:-0} + 1))
  [ -z "${PELMO_LINKS_VERBOSE:-}" ] ||
    echo "$what: $verdict (status $status, $((SECONDS - started)) s)"
}

# Each row runs in a folder of its own, with its own file of root's and its own name without a
# file in a private folder, several rows at once; a row's counts go to its file of results.
run_row() {
  local program=$1 inputs=$2 command=$3 answers=$4 written=$5
  row_dir="$work/rows/$program"
  mkdir -p "$row_dir" && mkdir -m 700 "$row_dir/private" || { fail "$program: no folder"; return; }
  victim="$row_dir/private/victim"
  absent="$row_dir/private/absent"
  echo "root's own file" > "$victim"
  local kinds="symbolic hard" name kind
  [ -n "$inputs" ] || kinds=""
  if $others; then kinds="$kinds other dangling"; fi
  for name in $written; do
    for kind in $kinds; do run_case "$program" "$inputs" "$command" "$answers" "$name" "$kind"; done
  done
  { for kind in "${!verdicts[@]}"; do echo "$kind ${verdicts[$kind]}"; done
    echo "failed $failures"; } > "$row_dir/counts"
}

declare -A verdicts
declare -A listed
not_run=()
parallel_rows=${PELMO_LINKS_JOBS:-4}
mkdir "$work/rows"
for row in "${quick_runs[@]}"; do
  IFS='|' read -r program inputs command answers written <<< "$row"
  listed[$program]=1
  if [ "$command" = - ]; then
    not_run+=("$program ($written)")
    continue
  fi
  row_is_asked_for "$program" || continue
  wait_for_a_free_row "$parallel_rows"
  run_row "$program" "$inputs" "$command" "$answers" "$written" &
done
wait
for counts in "$work"/rows/*/counts; do
  [ -f "$counts" ] || continue
  while read -r kind count; do
    if [ "$kind" = failed ]; then
      failures=$((failures + count))
    else
      verdicts[$kind]=$((${verdicts[$kind]:-0} + count))
    fi
  done < "$counts"
done
for row_dir in "$work"/rows/*; do
  [ -f "$row_dir/counts" ] || [ ! -d "$row_dir" ] || fail "$(basename "$row_dir"): the row did not end"
done

# Every program of the build has its row.
every_program_has_a_row "$program_dir"
echo "${#not_run[@]} programs not run: ${not_run[*]}"
for verdict in refused replaced stopped untouched; do
  echo "$verdict: ${verdicts[$verdict]:-0} cases"
done
if [ $failures -gt 0 ]; then
  echo "$failures cases failed" >&2
  exit 1
fi
echo "every file of every program refused its planted links"
