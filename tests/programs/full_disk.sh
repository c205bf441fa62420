#!/bin/bash
# Every program the build makes, run as a user would on small inputs (the quick runs of
# program_pool.sh), first without a limit and then twice under a file-size limit a tenth below
# the size of one of the results of that first run (the smallest of at least 4 KiB), as on a
# disk that fills up while the run writes: once in a fresh folder, and once with the earlier
# whole results of the first run in place. Under the limit every run must end with a non-zero
# status; no file of the folder but a log may stand cut at the limit; an input keeps its
# bytes; an earlier result keeps its bytes or is replaced by a whole one (never removed, but
# for the rows that name why); no temporary stays behind; and a status file never says
# " Normal termination".
# A program of the build without a row in the table fails the test; rows without a run yet
# name their reason and are listed. Rows run six at a time (PELMO_FULL_DISK_JOBS another count).
# Usage: full_disk.sh <source dir> <program dir> [program...]   (programs: only those rows)
set -uo pipefail

# The inputs the rows take, made once (program_pool.sh).
source "$(dirname "${BASH_SOURCE[0]}")/program_pool.sh"
start_program_table "$@" || exit 1

# Rows whose run removes an earlier result on purpose before it makes the new one, with the
# reason: there an earlier result may be gone after the run, but never cut.
declare -A removes_earlier=(
  [modelalign]="a failed run leaves neither an earlier log nor a moved model, which would pass for its own"
)


# A fresh folder for one run of a row, with the row's inputs; false when it cannot be made.
fresh_folder() {
  local folder=$1 inputs=$2 file
  rm -rf "$folder"
  mkdir -p "$folder" || return 1
  for file in $inputs; do cp "$pool/$file" "$folder/" || return 1; done
}

# Runs the row's command in <folder> under a limit of <blocks> of 1024 bytes (none when empty);
# the status is left in run_status, what the run printed in <folder>.out. The run's output
# goes through a pipe to a reader without the limit, so that only the run's files meet it. A
# process that crosses the limit gets no signal (as a program on a full disk): its write fails.
run_limited() {
  local folder=$1 command=$2 answers=$3 blocks=$4
  local limit=""
  [ -z "$blocks" ] || limit="ulimit -f $blocks;"
  (cd "$folder" && printf "$answers" |
    timeout 120 bash -c "trap '' XFSZ; $limit $command" 2>&1 | cat > "$folder.out"
    exit "${PIPESTATUS[1]}")
  run_status=$?
}

listing() { (cd "$1" && find . -mindepth 1 | sort); }

# One row: the unlimited run, then the two runs under the limit, each checked.
run_row() {
  local program=$1 inputs=$2 command=$3 answers=$4 written=$5
  local row_dir="$work/rows/$program" name aimed="" size=0 file_size
  mkdir -p "$row_dir" || { fail "$program: no folder"; return; }
  local started=$SECONDS
  fresh_folder "$row_dir/whole" "$inputs" || { fail "$program: inputs not copied"; return; }
  run_limited "$row_dir/whole" "$command" "$answers" ""
  if [ "$run_status" != 0 ]; then
    fail "$program: the run without a limit ended with status $run_status"
    tail -3 "$row_dir/whole.out" >&2
    return
  fi
  # The result the limit aims at: the smallest of at least 4 KiB (else the largest), so that
  # none of the larger ones can be written whole either and the run meets the limit at its
  # first result, not only at its last. Logs, which grow in place, are aimed at only by a row
  # that writes nothing else.
  local pass
  for pass in results logs; do
    for name in $written; do
      [ -f "$row_dir/whole/$name" ] || continue
      [ "$pass" = logs ] || [[ $name != *.log ]] || continue
      file_size=$(stat -c %s "$row_dir/whole/$name")
      if [ -z "$aimed" ] || { [ "$size" -lt 4096 ] && [ "$file_size" -gt "$size" ]; } ||
        { [ "$file_size" -ge 4096 ] && [ "$file_size" -lt "$size" ]; }; then
        size=$file_size
        aimed=$name
      fi
    done
    [ -z "$aimed" ] || break
  done
  [ -n "$aimed" ] || { fail "$program: the run without a limit wrote none of $written"; return; }
  # A limit a tenth below that size (a run of random steps may write it a little shorter the
  # next time), in whole blocks.
  local blocks=$((size * 9 / 10 / 1024)) limit_bytes
  limit_bytes=$((blocks * 1024))
  local case folder
  for case in fresh earlier; do
    folder="$row_dir/$case"
    fresh_folder "$folder" "$inputs" || { fail "$program: inputs not copied"; return; }
    if [ "$case" = earlier ]; then
      for name in $written; do
        [ ! -f "$row_dir/whole/$name" ] || cp -p "$row_dir/whole/$name" "$folder/$name"
      done
    fi
    run_limited "$folder" "$command" "$answers" "$blocks"
    local what="$program under a limit of $blocks blocks ($aimed is $size bytes), $case folder"
    [ "$run_status" != 0 ] || fail "$what: status 0"
    # A status file (the run's result for the model bench) never says the run ended normally.
    for name in $written; do
      [ -f "$folder/$name" ] && grep -q "^ *Normal termination" "$folder/$name" &&
        fail "$what: $name says \" Normal termination\""
    done
    # Every file of the folder: an input keeps its bytes, a file of the earlier run keeps its
    # bytes or is whole, and a file cut at the limit stands nowhere.
    local file
    for file in $(listing "$folder"); do
      file=${file#./}
      [ -f "$folder/$file" ] || continue
      if [[ " $inputs " == *" $file "* ]]; then
        cmp -s "$folder/$file" "$pool/$file" || fail "$what: the input $file changed"
        continue
      fi
      if [ "$case" = earlier ] && [ -f "$row_dir/whole/$file" ] &&
        cmp -s "$folder/$file" "$row_dir/whole/$file"; then
        continue
      fi
      case $file in .pelmo-*) fail "$what: the temporary $file left behind" ;; esac
      # A log grows in place and tells the run up to the write that failed.
      if [ "$(stat -c %s "$folder/$file")" = "$limit_bytes" ] && [[ $file != *.log ]]; then
        fail "$what: $file cut at the limit"
      fi
    done
    if [ "$case" = earlier ]; then
      for name in $written; do
        [ -f "$row_dir/whole/$name" ] && [ ! -f "$folder/$name" ] &&
          [ -z "${removes_earlier[$program]:-}" ] && fail "$what: $name removed"
      done
    fi
    [ -z "${PELMO_FULL_DISK_VERBOSE:-}" ] || {
      echo "$what: status $run_status, $((SECONDS - started)) s"
      tail -2 "$folder.out"
    }
  done
}

# A row in a process of its own: its count of failures goes to its folder.
run_row_counted() {
  run_row "$@"
  echo "$failures" > "$work/rows/$1/failed"
}

declare -A listed
not_run=()
parallel_rows=${PELMO_FULL_DISK_JOBS:-6}
mkdir "$work/rows"
# The rows of the annealing programs, whose first run takes longest, start first.
long_first=(beadchain beadshape beadchainp unitrecon tailgrow loopfill unitreconqw tailgrowqw
  loopfillqw fastshape)
ordered=()
for row in "${quick_runs[@]}"; do
  [[ " ${long_first[*]} " == *" ${row%%|*} "* ]] && ordered+=("$row")
done
for row in "${quick_runs[@]}"; do
  [[ " ${long_first[*]} " == *" ${row%%|*} "* ]] || ordered+=("$row")
done
for row in "${ordered[@]}"; do
  IFS='|' read -r program inputs command answers written <<< "$row"
  listed[$program]=1
  if [ "$command" = - ]; then
    not_run+=("$program ($written)")
    continue
  fi
  row_is_asked_for "$program" || continue
  wait_for_a_free_row "$parallel_rows"
  run_row_counted "$program" "$inputs" "$command" "$answers" "$written" \
    2> "$work/rows/$program.failures" &
done
wait
for row_failures in "$work"/rows/*.failures; do
  [ -f "$row_failures" ] || continue
  program=$(basename "$row_failures" .failures)
  cat "$row_failures" >&2
  if [ -f "$work/rows/$program/failed" ]; then
    failures=$((failures + $(cat "$work/rows/$program/failed")))
  else
    fail "$program: the row did not end"
  fi
done

# Every program of the build has its row.
every_program_has_a_row "$program_dir"
echo "${#not_run[@]} programs not run: ${not_run[*]}"
for program in "${!removes_earlier[@]}"; do
  echo "$program may remove its earlier results: ${removes_earlier[$program]}"
done
if [ $failures -gt 0 ]; then
  echo "$failures cases failed" >&2
  exit 1
fi
echo "every program stopped on the full disk with its earlier results whole"
