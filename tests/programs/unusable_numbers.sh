#!/bin/bash
# Every reader of numbers of every program the build makes, run as a user would on the pool's
# small inputs with one input damaged: a number that is NaN, infinite, 1e308, or one beyond its
# field; the file replaced by random bytes; the file empty. Every run must end with a status
# that is not 0 (and no crash or hang), name the damaged file and, for a damaged number, the
# line and the value as written; it must write none of its results (the logs a row names may
# record the refusal) and leave every input byte for byte. A program of the build without a
# row fails the test; a row that reads no numbers says why. Rows run several at once
# (PELMO_NUMBERS_JOBS, 6 by default).
# Usage: unusable_numbers.sh <source dir> <program dir> [program...]   (programs: only those)
set -uo pipefail

# The inputs and the quick run of every program (program_pool.sh).
source "$(dirname "${BASH_SOURCE[0]}")/program_pool.sh"
start_program_table "$@" || exit 1
declare -A quick
for row in "${quick_runs[@]}"; do
  IFS='|' read -r program inputs command answers written <<< "$row"
  quick[$program]="$inputs|$command|$answers"
done

# The readers each program takes: program | reader:file ... | the logs and status files that
# may record the refusal (and results of the good inputs read before the damaged one) | the
# answers, where they end at the damaged file's question instead of the quick run's (a dialogue
# that refuses the file asks again; the end of the input there ends the run with status 1 and
# the reason). A reader is one of
#   curve   a curve or table of numbers in rows (the 10th row of numbers has its 2nd number
#           damaged; beyond its field: beyond the doubles, 1e400)
#   out     a distance-distribution file (.out): a row of the curve table, its J EXP field;
#           beyond its field: the number written wider than its 12 columns, out of them
#   pdb     an atom or dummy-atom model: the x field (8 columns) of the 5th atom record;
#           beyond its field: 1e30, which its fixed-point columns cannot hold
#   frames  a binary detector frame: channel 10 of frame 1 a 4-byte NaN or infinity
#   command a command file: the real answer on the line after the file's name is damaged
#           (command:file:line); beyond its field: beyond the doubles, 1e400
#   binary  a binary file of amplitudes: random bytes and an empty file only (its reals have
#           no words and no field to overflow)
#   none    no file of numbers: the reason follows the colon
readers=(
  "autopdis|curve:lys.dat|"
  "volestim|curve:lys.dat|"
  "guinfit|none:its own rule: a point with a value that is not a number is left out with a warning that counts them, and a file that does not read gives its line of not-a-number results|"
  "atomscat|curve:lys.dat pdb:lys.pdb|lys00.log lys00.flm lys00.sav atomscat_summary.txt"
  "neutscat|curve:lys.dat pdb:lys.pdb|lys00.log lys00.flm lys00.sav neutscat_summary.txt"
  "curvejoin|curve:2.int|"
  "chainpool|none:reads a sequence of residue letters|"
  "pdis|curve:lys.dat|"
  "modelclust|pdb:m3.pdb|"
  "modelavg|pdb:m3.pdb|modelpick.inp"
  "modelpick|pdb:m3.pdb|modelpick.inp"
  "modelalign|pdb:m3.pdb|m2r.pdb"
  "mapprune|pdb:modelavg.pdb|"
  "modelseed|pdb:modelavg.pdb|"
  "stackfit13|pdb:m1.pdb|"
  "stackfit20|pdb:m1.pdb|"
  "fitrefine|pdb:m1.pdb|"
  "axisalign|pdb:m1.pdb|"
  "volgen|none:reads only the numbers typed in its dialogue|"
  "hullgen|curve:lys00.flm|"
  "formgen|curve:1.int|formgen_summary.txt"
  "fracfit|curve:3.int curve:ff.dat|m.log vofr_summary.txt"
  "rigidfit|curve:lys.dat binary:lys00.alm command:rf.cmd:7|lysozyme_rigid.log rigidfit.err"
  "bodymix|curve:lys01.dat|bodymix.log"
  "multiplot|curve:lys.dat|"
  "monofit|pdb:m1.pdb|"
  "poolselect|curve:lys.dat||0\\nlys.dat\\n"
  "symamp|curve:lys.dat binary:lys00.alm command:symamp.cmd:4|symamp.err"
  "homoamp|curve:lys.dat binary:lys00.alm command:homoamp.cmd:4|homoamp.err"
  "pairamp|curve:lys.dat binary:lys00.alm command:pairamp.cmd:3|pairamp.err"
  "duorefine|curve:lys.dat binary:lys00.alm command:duorefine.cmd:4|duorefine.err"
  "symgrid|curve:lys.dat binary:lys00.alm command:symgrid.cmd:4|grid.log symgrid.err"
  "symduo|curve:lys.dat binary:lys00.alm command:symduo.cmd:4|symduo.err"
  "duorefine2|curve:lys.dat binary:lys00.alm command:duorefine2.cmd:4|duorefine2.err"
  "clusterfit|curve:lys.dat binary:lys00.alm command:clusterfit.cmd:4|clusterfit.err"
  "duogrid|curve:lys.dat binary:lys00.alm|g.log duogrid.err"
  "bodyfit|curve:lys.dat|"
  "rigidfitcv|curve:lys.dat pdb:lys.pdb|fixed.log rigidfit.err|P1\\ncurves.con\\n\\nunits.con\\n"
  "bodyfitqw|curve:lys.dat|"
  "rigidfitcvqw|curve:lys.dat pdb:lys.pdb|fixed.log rigidfit.err|P1\\ncurves.con\\n\\nunits.con\\n"
  "bodymixqw|curve:lys01.dat|bodymix.log"
  "multiplotqw|curve:lys.dat|"
  "atomscatqw|pdb:lys.pdb curve:lys.dat|lys00.log lys00.flm lys00.sav lys00.int lys00.alm"
  "neutscatqw|pdb:lys.pdb curve:lys.dat|lys00.log lys00.flm lys00.sav lys00.int lys00.alm"
  "beadshapeqw|out:lys.out|lys.log"
  "beadchainqw|out:lys.out|lys.log"
  "beadchainpqw|out:lys.out|lys.log"
  "pdisqw|curve:lys.dat|"
  "rigidfitqw|curve:lys.dat binary:lys00.alm command:rf.cmd:7|lysozyme_rigid.log rigidfit.err"
  "fracfitqw|curve:3.int|m.log vofr_summary.txt"
  "beadshape|out:lys.out|lys.log"
  "fastshape|out:lys.out|m1.log m1.in"
  "beadchain|out:lys.out|lys.log"
  "beadchainp|out:lys.out|lys.log"
  "chainseed|pdb:known.pdb|linkfit.err|known.seq\\n1\\nknown.pdb\\n"
  "domainlink|curve:lys.dat pdb:start.pdb binary:dom00.alm command:dl.cmd:6|dl.log linkfit.err"
  "unitrecon|out:lys.out pdb:known.pdb|run.log"
  "tailgrow|out:lys.out pdb:known.pdb|tail.log"
  "loopfill|out:lys.out pdb:known.pdb|run.log"
  "unitreconqw|out:lys.out pdb:known.pdb|run.log"
  "tailgrowqw|out:lys.out pdb:known.pdb|tail.log"
  "loopfillqw|out:lys.out pdb:known.pdb|run.log"
  "phasebead|curve:a.dat pdb:vol1.pdb|run.log"
  "duoshape|curve:lys.dat||\\nlys.dat\\n"
  "frameconv|frames:A01001.SAX|"
  "framestack|frames:A01001.SAX|"
  "factorview|curve:two.dat|"
  "curvedesk|none:window program: its curves are read from menus|"
  "curveplot|none:window program: its curves are read from menus|"
  "framered|none:reduces the data sets of its working folder from a control file of menus|"
  "guinfitpanel|none:window program: its curves are read from menus|"
  "helplaunch|none:starts the help browser|"
  "modelbench|none:window program: its models are read from menus|"
  "peak|none:window program: its frames are read from menus|"
)


# The damaged copy of <file> in the current folder for the reader and the case.
damage() {
  local reader=$1 file=$2 case=$3 line=$4 value
  case $case in
    random) python3 -c "import random, sys; random.seed(7); sys.stdout.buffer.write(bytes(random.getrandbits(8) for _ in range(4096)))" > "$file"; return ;;
    empty) : > "$file"; return ;;
  esac
  case $reader:$case in
    curve:beyond | command:beyond) value=1e400 ;;
    pdb:beyond) value=1e30 ;;
    out:beyond) value=1.0000E+308 ;;
    *:nan) value=nan ;;
    *:inf) value=inf ;;
    *:1e308) value=1e308 ;;
  esac
  case $reader in
    command)
      awk -v value="$value" -v line="$line" 'NR == line { $0 = value } { print }' "$pool/$file" > "$file" ;;
    curve)
      awk -v value="$value" '
        function number(w) { return w ~ /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eEdD][-+]?[0-9]+)?$/ }
        !done && NF >= 2 && number($1) && number($2) && ++rows == 10 { $2 = value; done = 1 }
        { print }' "$pool/$file" > "$file" ;;
    pdb)
      awk -v value="$value" '
        /^(ATOM|HETATM)/ && ++atoms == 5 { $0 = substr($0, 1, 30) sprintf("%8s", value) substr($0, 39) }
        { print }' "$pool/$file" > "$file" ;;
    out)
      awk -v value="$value" -v wide="$([ "$case" = beyond ] && echo 1)" '
        /^      S          J EXP/ { table = NR }
        table && NR == table + 21 {
          if (wide) {
            $2 = value; $0 = $0   # out of its columns: the numbers one blank apart
          } else {
            $0 = substr($0, 1, 12) sprintf("%12s", value) substr($0, 25)
          }
        }
        { print }' "$pool/$file" > "$file" ;;
    frames)
      python3 - "$pool/$file" "$file" "$value" << 'FRAME'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[36:40] = struct.pack('<f', float(sys.argv[3]))  # channel 10 of frame 1
open(sys.argv[2], 'wb').write(data)
FRAME
      ;;
  esac
}

# What a damaged number looks like in the messages.
shown_value() {
  case $1:$2 in
    curve:beyond | command:beyond) echo 1e400 ;;
    pdb:beyond) echo 1e30 ;;
    out:beyond) echo 1.0000E+308 ;;
    frames:*) echo "" ;;
    *) echo "$2" ;;
  esac
}

# The cases a reader takes.
cases_of() {
  case $1 in
    frames) echo "nan inf random empty" ;;
    binary) echo "random empty" ;;
    *) echo "nan inf 1e308 beyond random empty" ;;
  esac
}

# Runs one case in a fresh folder.
run_case() {
  local program=$1 reader=$2 file=$3 case=$4 logs=$5 own_answers=$6 line=$7
  local inputs command answers
  IFS='|' read -r inputs command answers <<< "${quick[$program]}"
  [ -z "$own_answers" ] || answers=$own_answers
  local case_dir="$row_dir/$reader-$file-$case" what="$program, $file ($reader) $case"
  mkdir "$case_dir" || { fail "$what: no folder"; return; }
  local f
  for f in $inputs $file; do
    [ -e "$case_dir/$f" ] || cp "$pool/$f" "$case_dir/" || { fail "$what: $f not copied"; return; }
  done
  (cd "$case_dir" && damage "$reader" "$file" "$case" "$line") || { fail "$what: not damaged"; return; }
  if cmp -s "$pool/$file" "$case_dir/$file"; then fail "$what: the damage changed nothing"; return; fi
  local before
  before=$(cd "$case_dir" && ls -A | sort)
  local sums
  sums=$(cd "$case_dir" && md5sum $(ls -A))
  local status=0
  (cd "$case_dir" && printf "$answers" | timeout 60 bash -c "$command" > "$row_dir/$case.out" 2>&1) ||
    status=$?
  local output="$row_dir/$case.out"
  case $status in
    0) fail "$what: status 0"; tail -3 "$output" >&2 ;;
    1) ;;
    124) fail "$what: no end within 60 s" ;;
    *) fail "$what: status $status" ; tail -3 "$output" >&2 ;;
  esac
  grep -qF "$file" "$output" || { fail "$what: the file is not named"; tail -3 "$output" >&2; }
  local value
  value=$(shown_value "$reader" "$case")
  case $case in
    random | empty) ;;
    *)
      if [ "$reader" = frames ]; then
        grep -qE "record [0-9]+, channel [0-9]+" "$output" || fail "$what: the record and channel are not named"
      else
        grep -F "$value" "$output" | grep -qE "line [0-9]+" ||
          { fail "$what: the line and the value $value are not named"; tail -3 "$output" >&2; }
      fi ;;
  esac
  [ "$(cd "$case_dir" && md5sum $(echo "$sums" | awk '{ print $2 }'))" = "$sums" ] ||
    fail "$what: an input changed"
  local after new
  after=$(cd "$case_dir" && ls -A | sort)
  for new in $(comm -13 <(echo "$before") <(echo "$after")); do
    [[ " $logs " == *" $new "* ]] || fail "$what: $new written"
  done
  rm -rf "$case_dir"
}

run_row() {
  local program=$1 targets=$2 logs=$3 own_answers=$4 target reader file line case
  row_dir="$work/rows/$program"
  mkdir -p "$row_dir" || { fail "$program: no folder"; return; }
  for target in $targets; do
    reader=${target%%:*}
    file=${target#*:}
    line=${file#*:}
    file=${file%%:*}
    for case in $(cases_of "$reader"); do
      run_case "$program" "$reader" "$file" "$case" "$logs" "$own_answers" "$line"
    done
  done
  echo "$failures" > "$row_dir/failed"
}

declare -A listed
no_numbers=()
parallel_rows=${PELMO_NUMBERS_JOBS:-6}
mkdir "$work/rows"
for row in "${readers[@]}"; do
  IFS='|' read -r program targets logs own_answers <<< "$row"
  listed[$program]=1
  if [[ $targets == none:* ]]; then
    no_numbers+=("$program (${targets#none:})")
    continue
  fi
  [ -n "${quick[$program]:-}" ] || { fail "$program: no quick run in the pool"; continue; }
  row_is_asked_for "$program" || continue
  wait_for_a_free_row "$parallel_rows"
  run_row "$program" "$targets" "$logs" "$own_answers" &
done
wait
count_row_failures

# Every program of the build has its row.
every_program_has_a_row "$program_dir"
echo "${#no_numbers[@]} programs read no file of numbers: ${no_numbers[*]}"
if [ $failures -gt 0 ]; then
  echo "$failures cases failed" >&2
  exit 1
fi
echo "every reader of numbers refused every unusable number, with its file, line and value"
