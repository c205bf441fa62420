#!/bin/bash
# Every program the build makes, asked as a user would in a folder of its own on small inputs:
# a wrong answer at the first question that can refuse one (a missing file, a log name that
# leads to another file, a word the question does not take), then the end of the input, ends
# with status 1 and the reason on the screen; the right answer there, then the end of the input,
# ends with status 0 (fastshape's own dialogue: its end of input is an input error, status 1 and
# the input layer's message, before or after a right answer). A program without a dialogue has a
# row that names why. A program of the build without a row in the table fails the test. Rows
# run four at a time (PELMO_REFUSALS_JOBS another count).
# Usage: refused_answers.sh <source dir> <program dir> [program...]   (programs: only those rows)
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/program_pool.sh"
start_program_table "$@" || exit 1
# The window builds offer a file dialog before each typed name: a script cancels every one.
for k in 1 2 3 4 5 6; do echo 'file -> cancel'; done > "$pool/cancels.script"
# A log of another program: a log question must not take it.
cp "$pool/lys.dat" "$pool/other.log"

# The message of fastshape's input layer at the end of its input.
input_ended=" I05RSL ---E- End of file on the standard input"

# program | inputs from the pool | command | wrong answers (printf format) | the reason on the
# screen | right answers (printf format) | what the right run prints at its end ("" for a
# quiet status 0, else a text that comes with status 1). A program without a dialogue has "-"
# for its inputs and the reason in place of its command.
rows=(
  "atomscat|lys.pdb lys.dat|atomscat|0\\nnone.pdb\\n|Error -- File does not exist none.pdb|0\\nlys.pdb\\n|"
  "neutscat|lys.pdb lys.dat|neutscat|0\\nnone.pdb\\n|Error -- File does not exist none.pdb|0\\nlys.pdb\\n|"
  "atomscatqw|lys.pdb lys.dat cancels.script|PELMO_WINDOW_SCRIPT=cancels.script atomscatqw|0\\nnone.pdb\\n|Error -- File does not exist none.pdb|0\\nlys.pdb\\n|"
  "neutscatqw|lys.pdb lys.dat cancels.script|PELMO_WINDOW_SCRIPT=cancels.script neutscatqw|0\\nnone.pdb\\n|Error -- File does not exist none.pdb|0\\nlys.pdb\\n|"
  "axisalign|m1.pdb|axisalign|none.pdb\\n|Error -- cannot open the file none.pdb: no such file|m1.pdb\\n|"
  "stackfit20|m1.pdb|stackfit20|none.pdb\\n|Error -- cannot open the file none.pdb: no such file|m1.pdb\\n|"
  "stackfit13|m1.pdb|stackfit13|P1\\nnone.pdb\\n|Error -- cannot open the file none.pdb: no such file|P1\\nm1.pdb\\n|"
  "fitrefine|m1.pdb|fitrefine|none.pdb\\n|Error -- cannot open the file none.pdb: no such file|m1.pdb\\n|"
  "monofit|m1.pdb|monofit|none.pdb\\n|Error -- cannot open the file none.pdb: no such file|m1.pdb\\n|"
  "beadshape|lys.out other.log|beadshape|E\\nother.log\\n|Error -- the file other.log exists and is not a log of this program; it is kept|E\\nlys.log\\n|"
  "beadchain|lys.out|beadchain|E\\nlys.log\\nnone.out\\n|Error -- cannot open the file none.out: no such file|E\\nlys.log\\nlys.out\\n|"
  "beadchainp|lys.out|beadchainp|E\\nlys.log\\nnone.out\\n|Error -- cannot open the file none.out: no such file|E\\nlys.log\\nlys.out\\n|"
  "beadshapeqw|lys.out cancels.script|PELMO_WINDOW_SCRIPT=cancels.script beadshapeqw|E\\nlys.log\\nnone.out\\n|Error -- cannot open the file none.out: no such file|E\\nlys.log\\nlys.out\\n|"
  "beadchainqw|lys.out cancels.script|PELMO_WINDOW_SCRIPT=cancels.script beadchainqw|E\\nlys.log\\nnone.out\\n|Error -- cannot open the file none.out: no such file|E\\nlys.log\\nlys.out\\n|"
  "beadchainpqw|lys.out cancels.script|PELMO_WINDOW_SCRIPT=cancels.script beadchainpqw|E\\nlys.log\\nnone.out\\n|Error -- cannot open the file none.out: no such file|E\\nlys.log\\nlys.out\\n|"
  "fastshape|lys.out|fastshape|none.out\\n|$input_ended|lys.out\\n|$input_ended"
  "unitrecon|lys.out other.log|unitrecon|\\nother.log\\n|Error -- the file other.log exists and is not a log of this program; it is kept|\\nrun.log\\nlys.out\\n|"
  "tailgrow|lys.out other.log|tailgrow|\\nother.log\\n|Error -- the file other.log exists and is not a log of this program; it is kept|\\nrun.log\\nlys.out\\n|"
  "loopfill|lys.out other.log|loopfill|\\nother.log\\n|Error -- the file other.log exists and is not a log of this program; it is kept|\\nrun.log\\n|"
  "unitreconqw|lys.out other.log cancels.script|PELMO_WINDOW_SCRIPT=cancels.script unitreconqw|\\nother.log\\n|Error -- the file other.log exists and is not a log of this program; it is kept|\\nrun.log\\nlys.out\\n|"
  "tailgrowqw|lys.out other.log cancels.script|PELMO_WINDOW_SCRIPT=cancels.script tailgrowqw|\\nother.log\\n|Error -- the file other.log exists and is not a log of this program; it is kept|\\nrun.log\\nlys.out\\n|"
  "loopfillqw|lys.out other.log cancels.script|PELMO_WINDOW_SCRIPT=cancels.script loopfillqw|\\nother.log\\n|Error -- the file other.log exists and is not a log of this program; it is kept|\\nrun.log\\n|"
  "rigidfit|lys.dat other.log|rigidfit|\\nother.log\\n|Error -- the file other.log exists and is not a log of this program; it is kept|\\nrun.log\\n|"
  "rigidfitqw|lys.dat other.log cancels.script|PELMO_WINDOW_SCRIPT=cancels.script rigidfitqw|\\nother.log\\n|Error -- the file other.log exists and is not a log of this program; it is kept|\\nrun.log\\n|"
  "rigidfitcv|lys.dat lys.pdb curves.con|rigidfitcv|\\nrun.log\\n\\nP1\\nnone.con\\n|Error -- cannot open the file none.con: no such file|\\nrun.log\\n\\nP1\\ncurves.con\\n|"
  "rigidfitcvqw|lys.dat lys.pdb curves.con cancels.script|PELMO_WINDOW_SCRIPT=cancels.script rigidfitcvqw|\\nrun.log\\n\\nP1\\nnone.con\\n|Error -- cannot open the file none.con: no such file|\\nrun.log\\n\\nP1\\ncurves.con\\n|"
  "domainlink|lys.dat dom00.alm dom.pdb start.pdb dl.cmd|domainlink dl.cmd|none.pdb\\n|Error -- cannot open the file none.pdb: no such file|start.pdb\\n|"
  "chainseed|known.seq known.pdb|chainseed|known.seq\\n1\\nnone.pdb\\n|Error -- cannot open the file none.pdb: no such file|known.seq\\n1\\nknown.pdb\\n|"
  "phasebead|a.dat b.dat run.ctl run.mst|phasebead|run.log\\ntest run\\nnone.mst\\n|Error -- cannot open the file none.mst: no such file|run.log\\ntest run\\nrun.mst\\n|"
  "multiplot|lys.dat|multiplot|none.dat\\n|Error -- cannot open the file none.dat: no such file|lys.dat\\n|"
  "multiplotqw|lys.dat cancels.script|PELMO_WINDOW_SCRIPT=cancels.script multiplotqw|none.dat\\n|Error -- cannot open the file none.dat: no such file|lys.dat\\n|"
  "poolselect|lys.dat|poolselect|0\\nnone.dat\\n|File does not exist|0\\nlys.dat\\n|"
  "chainpool|x.seq|chainpool|Q\\n|Unrecognized answer. Please reenter|R\\n|"
  "duoshape|lys.dat|duoshape|\\nnone.dat\\n|Error -- cannot open the file none.dat: no such file|\\nlys.dat\\n|"
  "formgen|1.int|formgen|1\\nff2.dat\\nnone.int\\n|File does not exist, please reenter|1\\nff2.dat\\n1.int\\n|"
  "fracfit|ff.dat|fracfit|0\\nnone.dat\\n|Error -- cannot open the file none.dat: no such file|0\\nff.dat\\n|"
  "fracfitqw|ff.dat cancels.script|PELMO_WINDOW_SCRIPT=cancels.script fracfitqw|0\\nnone.dat\\n|Error -- cannot open the file none.dat: no such file|0\\nff.dat\\n|"
  "curvejoin|1.int 2.int|curvejoin|.xyz\\n|No files with this extension|.abc\\n.int\\n|"
  "hullgen|lys00.flm|hullgen|none.flm\\n|LOASAV: Error  --  cannot open file  none.flm|lys00.flm\\n|"
  "bodyfit|lys.dat|bodyfit|none.dat\\n1\\n|Error opening data file none.dat|lys.dat\\n|"
  "bodyfitqw|lys.dat cancels.script|PELMO_WINDOW_SCRIPT=cancels.script bodyfitqw|none.dat\\n1\\n|Error opening data file none.dat|lys.dat\\n|"
  "bodymix|lys01.dat|bodymix|I\\nFOO\\n|ILLEGAL COMMAND: \"FOO\"|I\\nHELP\\n|"
  "bodymixqw|lys01.dat|bodymixqw|I\\nFOO\\n|ILLEGAL COMMAND: \"FOO\"|I\\nHELP\\n|"
  "volgen||volgen|abc\\n|Not a number: \"abc\"|30\\n|"
  "factorview|two.dat|factorview|none.dat\\n|Input file open error: \"none.dat\"|two.dat\\n|"
  "pdis|lys.dat|pdis|\\nnone.dat\\n|Error reading data file, please check it.|\\nlys.dat\\n|"
  # pdisqw asks for its data through the file dialog alone: the script answers it.
  "pdisqw|lys.dat|f=lys.dat; if [ \$CASE = wrong ]; then f=none.dat; fi; echo \"file -> \$PWD/\$f\" > s.script; PELMO_WINDOW_SCRIPT=s.script pdisqw|\\n|Error reading data file, please check it.|\\n|"
  "frameconv|S00000.SAX S00001.SAX A01000.SAX A01001.SAX A01002.SAX A01003.SAX cancels.script|PELMO_WINDOW_SCRIPT=cancels.script frameconv|none.SAX\\n|FRAMECONV  --- Wrong data file|S00000.SAX\\n|"
  "framered|-|a stop, not a dialogue: the first answer names the control file, and a control file that does not read ends the run (status 1, \"File error\")"
  # The modelling tools ask for the data after their output name; a data file that does not
  # open stops the run with the reason.
  "symamp|lys.dat|symamp|x.fit\\nnone.dat\\n|Error opening data file none.dat|x.fit\\nlys.dat\\n|"
  "homoamp|lys.dat|homoamp|x.fit\\nnone.dat\\n|Error opening data file none.dat|x.fit\\nlys.dat\\n|"
  "pairamp|lys.dat|pairamp|none.dat\\n|Error opening data file none.dat|lys.dat\\n|"
  "duorefine|lys.dat|duorefine|x.fit\\nnone.dat\\n|Error opening data file none.dat|x.fit\\nlys.dat\\n|"
  "duorefine2|lys.dat|duorefine2|x.fit\\nnone.dat\\n|Error opening data file none.dat|x.fit\\nlys.dat\\n|"
  "symduo|lys.dat|symduo|x.fit\\nnone.dat\\n|Error opening data file none.dat|x.fit\\nlys.dat\\n|"
  "clusterfit|lys.dat|clusterfit|x.fit\\nnone.dat\\n|Error opening data file none.dat|x.fit\\nlys.dat\\n|"
  "symgrid|lys.dat other.log|symgrid|other.log\\n|Error -- the file other.log exists and is not a log of this program; it is kept|x.log\\nlys.dat\\n|"
  "duogrid|lys.dat other.log|duogrid|other.log\\n|Error -- the file other.log exists and is not a log of this program; it is kept|x.log\\nlys.dat\\n|"
  # The averaging chain asks for its list or model first; a name that does not open stops it.
  "modelalign|m1.pdb m2.pdb m3.pdb|modelalign|none.log\\n|Fatal error: nonexistent file none.log|-|"
  "modelavg|m1.pdb|modelavg|none.log\\n|Fatal error: nonexistent file none.log|-|"
  "modelpick|m1.pdb|modelpick|none.inp\\n|Fatal error: nonexistent file none.inp|-|"
  "mapprune|modelavg.pdb|mapprune|none\\n|Fatal error: nonexistent file none.pdb|\\n|"
  "modelseed|modelavg.pdb|modelseed|none\\n|Fatal error: nonexistent file none.pdb|\\n|"
  "modelclust|m1.pdb m2.pdb m3.pdb models.txt|modelclust|none.txt\\n\\n\\n\\n\\n|Cannot open the list of models none.txt|models.txt\\n|"
  # Programs without a dialogue.
  "autopdis|-|no dialogue: takes its command line"
  "volestim|-|no dialogue: takes its command line"
  "guinfit|-|no dialogue: takes its command line"
  "framestack|-|no dialogue: takes its batch file"
  "curvedesk|-|window program: asks through its menus and forms"
  "curveplot|-|window program: asks through its menus and forms"
  "guinfitpanel|-|window program: asks through its menus and forms"
  "helplaunch|-|window program: starts the help browser"
  "modelbench|-|window program: asks through its menus and forms"
  "peak|-|window program: asks through its menus and forms"
)


# Runs the answers in a fresh folder with the inputs; sets `status` and `screen`.
run_answers() {
  local inputs=$1 command=$2 answers=$3 case_dir=$4
  rm -rf "$case_dir"
  mkdir -p "$case_dir" || return 1
  local file
  for file in $inputs; do cp "$pool/$file" "$case_dir/" || return 1; done
  status=0
  # CASE (wrong or right) lets a command that answers through a window script choose it.
  (cd "$case_dir" && printf "$answers" | CASE=$(basename "$case_dir") timeout 120 bash -c "$command" > output 2>&1) || status=$?
  screen="$case_dir/output"
}

# One row: the wrong answer, then the right one; the verdicts go to the row's file.
run_row() {
  local program=$1 inputs=$2 command=$3 wrong=$4 reason=$5 right=$6 ended=$7
  local row_dir="$work/rows/$program" problems=0
  mkdir -p "$row_dir"
  say_fail() { echo "FAIL $program: $*" >&2; problems=$((problems + 1)); }
  # The end of the screen: a prompt waits without a line end, so one is added.
  screen_end() { { tail -3 "$screen"; echo; } | sed 's/^/    /' >&2; }
  run_answers "$inputs" "$command" "$wrong" "$row_dir/wrong" || say_fail "no folder"
  if [ "$status" != 1 ]; then
    say_fail "a refused answer then the end of input ended with status $status"
    screen_end
  elif ! grep -qF -- "$reason" "$screen"; then
    say_fail "the reason \"$reason\" is not on the screen"
    screen_end
  fi
  if [ "$right" != - ]; then
    run_answers "$inputs" "$command" "$right" "$row_dir/right" || say_fail "no folder"
    if [ -z "$ended" ] && [ "$status" != 0 ]; then
      say_fail "a right answer then the end of input ended with status $status"
      screen_end
    elif [ -n "$ended" ] && { [ "$status" != 1 ] || ! grep -qF -- "$ended" "$screen"; }; then
      say_fail "a right answer then the end of input: status $status without \"$ended\""
      screen_end
    fi
  fi
  echo "$problems" > "$row_dir/failed"
}

declare -A listed
without=()
parallel_rows=${PELMO_REFUSALS_JOBS:-4}
mkdir "$work/rows"
for row in "${rows[@]}"; do
  IFS='|' read -r program inputs command wrong reason right ended <<< "$row"
  listed[$program]=1
  if [ "$inputs" = - ]; then
    without+=("$program ($command)")
    continue
  fi
  row_is_asked_for "$program" || continue
  wait_for_a_free_row "$parallel_rows"
  run_row "$program" "$inputs" "$command" "$wrong" "$reason" "$right" "$ended" &
done
wait
count_row_failures

every_program_has_a_row "$program_dir"
echo "${#without[@]} programs without a question to refuse: ${without[*]}"
if [ $failures -gt 0 ]; then
  echo "$failures cases failed" >&2
  exit 1
fi
echo "every refused answer followed by the end of input ended with status 1 and its reason"
