#!/bin/bash
# Pictures are whole in every terminal. First a table over every terminal name the gnuplot back
# end accepts (read from its own list), each drawn by a multiplot run as a user would set
# it, PELMO_PLOT_TERMINAL=TERM, after a whole run that left its pictures in the folder:
#   a file terminal of this gnuplot  its picture is whole (checked here by the format's own
#                                    structure); run again under a file-size limit below the
#                                    picture's size (SIGXFSZ ignored), it ends non-zero with
#                                    the file and the reason, the earlier pictures byte for byte
#                                    and no other file left;
#   a terminal that draws on the     status 0, the plot on the standard output, no picture file;
#   terminal it runs in
#   a LaTeX terminal                 refused with the reason under a name without .tex; under
#                                    "TERM plot.tex" the text and its picture beside it, both
#                                    whole, and kept both under a limit below the picture;
#   a terminal this gnuplot lacks    gnuplot fails: " ERROR running Gnuplot", status 1, the
#   (and lua, which needs a driver)  earlier pictures as they were.
# Then a row for every program of the build: those that draw through gnuplot in their quick run
# (program_pool.sh) run it with the EMF terminal, whose picture gnuplot completes by going back
# in its file, then again under a limit below their picture's size with the earlier pictures in
# place; every other program names why it draws no picture here. A program of the build without
# a row fails the test. Rows run six at a time.
# Usage: whole_pictures.sh <source dir> <program dir>
set -uo pipefail
if [ ! -x /usr/bin/gnuplot ]; then
  echo "gnuplot is not installed: nothing to draw with"
  exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/program_pool.sh"
start_program_table "$@" || exit 1
# The pictures are the table's subject: gnuplot's terminal is the back end's default here, and
# the runs' temporary files stay in the table's folder.
unset PELMO_PLOT_TERMINAL
export TMPDIR="$work/tmp"
mkdir -m 700 "$work/tmp"

fail() { echo "FAIL $*" >&2; }

# Why the bytes of a picture of the terminal are not whole ("" when they are), by the format's
# own structure: PNG chunks with their CRCs up to IEND, EMF records from the header to the end
# record at the size and count the header gives, the end marks of GIF, JPEG, PDF, SVG and
# PostScript; any other picture only has to hold bytes.
why_not_whole() {
  python3 - "$1" "$2" <<'CHECK'
import struct, sys, zlib
terminal, path = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()
def png():
    if not data.startswith(b'\x89PNG\r\n\x1a\n'): return 'no PNG signature'
    at = 8
    while at + 12 <= len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) < length or at + 12 + length > len(data): return 'a chunk cut short'
        crc, = struct.unpack('>I', data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc: return 'a chunk CRC wrong'
        at += 12 + length
        if kind == b'IEND': return '' if at == len(data) else 'bytes after IEND'
    return 'no IEND chunk'
def emf():
    if len(data) < 88 or data[40:44] != b' EMF': return 'no EMF header'
    at = records = last = 0
    while len(data) - at >= 8:
        last, size = struct.unpack('<II', data[at:at + 8])
        if size < 8 or size % 4 or at + size > len(data): return 'a record cut short'
        at += size; records += 1
    size, count = struct.unpack('<II', data[48:56])
    if at != len(data) or last != 14: return 'no end record'
    return '' if (size, count) == (len(data), records) else 'header size or count wrong'
def ends(mark, start=b''):
    if not data.startswith(start): return 'does not begin with %r' % start
    return '' if data.rstrip(b' \r\n').endswith(mark) else 'does not end with %r' % mark
checks = {
    'png': png, 'pngcairo': png, 'emf': emf,
    'gif': lambda: ends(b'\x3b', b'GIF8'), 'jpeg': lambda: ends(b'\xff\xd9', b'\xff\xd8'),
    'pdfcairo': lambda: ends(b'%%EOF', b'%PDF'), 'epscairo': lambda: ends(b'%%EOF', b'%!PS'),
    'svg': lambda: ends(b'</svg>'), 'postscript': lambda: ends(b'%%Pages: 1', b'%!PS'),
    'epslatex-picture': lambda: ends(b'%%Trailer', b'%!PS'),
    'cairolatex-picture': lambda: ends(b'%%EOF', b'%PDF'),
}
reason = checks[terminal]() if terminal in checks else ('' if data else 'empty')
print(reason)
CHECK
}

# The files of a folder with their sums: compared before and after a run, the same files with
# the same bytes (the multiplot runs write nothing but their pictures).
sums_of() { (cd "$1" && md5sum $(ls -A) 2> /dev/null); }

# A curve of 300 points and its control file, as a user plots one: with this many points the
# pictures of most vector terminals (fig, emf, svg, ...) are larger than the PostScript capture,
# so that a limit below the picture lets the capture through and tests the picture alone.
write_curve() {
  awk 'BEGIN { print " a curve"
               for (k = 1; k <= 300; k++) print 0.01 * k, exp(-0.05 * (k / 15) ^ 2) + 0.1 * sin(k) }' \
    > "$1/l.dat"
  printf "'l.dat' 1 1 2 1\n" > "$1/run.con"
}
multiplot_answers='\n\n\n\n'

# Runs multiplot in the folder with the terminal setting; the output in run.out, the status
# returned. With a limit (KiB) the run has that file-size limit and ignores SIGXFSZ; its output
# goes through a pipe, out of the limit's reach.
draw() {
  local folder=$1 setting=$2 limit=${3:-}
  local status
  if [ -n "$limit" ]; then
    (cd "$folder" && printf "$multiplot_answers" | PELMO_PLOT_TERMINAL=$setting timeout 60 \
      bash -c 'trap "" XFSZ; ulimit -f '"$limit"'; exec multiplot run.con' 2>&1 | cat > ../run.out)
    status=${PIPESTATUS[0]}
  else
    (cd "$folder" && printf "$multiplot_answers" | PELMO_PLOT_TERMINAL=$setting timeout 60 \
      multiplot run.con > ../run.out 2>&1)
    status=$?
  fi
  return $status
}

# A file-size limit in KiB below a file's size, by a tenth of it: the pictures of a run made
# a moment later are a little longer or shorter (the stamp's digits are other glyphs, compressed
# otherwise), and the limit has to stop the new picture, not only the old one.
limit_below() { echo $(($(stat -c %s "$1") * 9 / 10 / 1024)); }

# Terminals that draw on the terminal gnuplot runs in, not into a file.
on_the_terminal=" dumb domterm sixelgd sixeltek tek40xx tek410x vttek xterm "
# Drivers with which gnuplot 5.4 itself ends by a crash (signal 11) on the back end's plot, its
# files run by hand: a failed gnuplot, or the whole picture of a gnuplot that mends it.
gnuplot_crashes=" dpu414 epson_180dpi "

# The terminal gnuplot takes a name for: the name itself, or the one terminal of this gnuplot
# that it begins (gnuplot's "pdf" is its "pdfcairo"); empty when it names none of them.
taken_terminal() {
  local name=$1 word found=""
  for word in $known; do
    [ "$word" = "$name" ] && { echo "$name"; return; }
    [[ $word == "$name"* ]] && found+="$word "
  done
  set -- $found
  [ $# = 1 ] && echo "$1"
}

terminal_row() {
  local terminal=$1 row="$work/terminals/$1"
  local folder="$row/run"
  mkdir -p "$folder"
  write_curve "$folder"
  local failed=0
  report() { fail "$terminal: $*"; failed=1; }
  # The earlier pictures: a whole run of a file terminal.
  draw "$folder" pngcairo || report "the earlier run failed: $(tail -2 "$row/run.out")"
  local earlier
  earlier=$(sums_of "$folder")
  local status=0
  local taken
  taken=$(taken_terminal "$terminal")
  if [[ $gnuplot_crashes == *" $terminal "* ]] && ! draw "$folder" "$terminal"; then
    grep -q '^ ERROR running Gnuplot$' "$row/run.out" || report "no ERROR running Gnuplot"
    [ "$(sums_of "$folder")" = "$earlier" ] || report "the folder changed"
    echo "crashing" > "$row/verdict"
  elif [ -z "$taken" ] || [ "$taken" = lua ]; then
    draw "$folder" "$terminal" || status=$?
    [ "$status" = 1 ] || report "status $status where gnuplot has no such terminal"
    grep -q '^ ERROR running Gnuplot$' "$row/run.out" || report "no ERROR running Gnuplot"
    [ "$(sums_of "$folder")" = "$earlier" ] || report "the folder changed"
    echo "lacking" > "$row/verdict"
  elif [[ $terminal == epslatex || $terminal == cairolatex ]]; then
    draw "$folder" "$terminal" || status=$?
    [ "$status" = 1 ] || report "status $status for gnu-screen"
    local refusal=" --F- Cannot write the file gnu-screen: the terminal $terminal writes a LaTeX"
    refusal+=" file and its picture beside it, and takes a name that ends in .tex"
    grep -qF "$refusal" "$row/run.out" || report "no refusal of gnu-screen: $(tail -c 300 "$row/run.out")"
    [ "$(sums_of "$folder")" = "$earlier" ] || report "the folder changed"
    local picture=plot.eps
    [ "$terminal" = cairolatex ] && picture=plot.pdf
    status=0
    draw "$folder" "$terminal plot.tex" || status=$?
    [ "$status" = 0 ] || report "status $status for plot.tex: $(tail -c 300 "$row/run.out")"
    grep -qF ']{plot}}' "$folder/plot.tex" || report "plot.tex does not include its picture"
    local reason
    reason=$(why_not_whole "$terminal-picture" "$folder/$picture")
    [ -z "$reason" ] || report "$picture is not whole: $reason"
    earlier=$(sums_of "$folder")
    status=0
    draw "$folder" "$terminal plot.tex" "$(limit_below "$folder/$picture")" || status=$?
    [ "$status" = 1 ] || report "status $status under a limit below $picture"
    grep -q ' --F- Cannot write the file ' "$row/run.out" || report "no word of the file"
    [ "$(sums_of "$folder")" = "$earlier" ] || report "a file changed under the limit"
    echo "latex" > "$row/verdict"
  elif [[ $on_the_terminal == *" $terminal "* ]]; then
    draw "$folder" "$terminal" || status=$?
    [ "$status" = 0 ] || report "status $status"
    [ "$(cd "$folder" && md5sum gnu-screen)" = "$(grep ' gnu-screen$' <<< "$earlier")" ] ||
      report "gnu-screen changed"
    [ "$(wc -c < "$row/run.out")" -gt 2000 ] || report "nothing drawn on the terminal"
    echo "terminal" > "$row/verdict"
  else
    draw "$folder" "$terminal" || status=$?
    [ "$status" = 0 ] || report "status $status: $(tail -c 300 "$row/run.out")"
    local reason
    reason=$(why_not_whole "$taken" "$folder/gnu-screen")
    [ -z "$reason" ] || report "gnu-screen is not whole: $reason"
    earlier=$(sums_of "$folder")
    status=0
    local limit
    limit=$(limit_below "$folder/gnu-screen")
    draw "$folder" "$terminal" "$limit" || status=$?
    [ "$status" = 1 ] || report "status $status under a limit of $limit KiB"
    grep -q ' --F- Cannot write the file ' "$row/run.out" ||
      report "no word of the file under the limit: $(tail -c 300 "$row/run.out")"
    [ "$(sums_of "$folder")" = "$earlier" ] || report "a file changed under the limit of $limit KiB"
    echo "file" > "$row/verdict"
  fi
  echo "$failed" > "$row/failed"
}

# The programs that draw through gnuplot in their quick run, with "limit" when their picture is
# the largest file they write (a limit below it stops the run at the picture), else why the limit
# is left out; every other program says why it draws no picture here.
declare -A drawing=([multiplot]=limit [bodymix]=limit [bodyfit]=limit [pdis]=limit
  [duogrid]="its models, written before the plot, are larger than any picture")
# pdis plots its data, distribution and fit with PLOINP Yes in its job file (the quick run's
# says No).
pdis_plots='pdis|lys.dat pdis.cfg|sed -i "s/^PLOINP  \[ No \]/PLOINP  [ Yes ]/" pdis.cfg && pdis||'
declare -A no_picture=(
  [atomscat]="plots its fit only when the dialogue asks; the quick run is a batch run"
  [neutscat]="plots its fit only when the dialogue asks; the quick run is a batch run"
  [fracfit]="plots only in its dialogue; the quick run names its files on the command line"
  [phasebead]="plots its final fits only when the dialogue asks; the quick run says No"
  [duorefine]="plots a solution only when the dialogue asks; the quick run reads a command file"
  [factorview]="draws its vectors in the window build only"
  [beadshape]="the console build draws no plot"
  [beadchain]="the console build draws no plot"
  [beadchainp]="the console build draws no plot"
  [unitrecon]="the console build draws no plot"
  [tailgrow]="the console build draws no plot"
  [loopfill]="the console build draws no plot"
  [rigidfit]="the console build draws no plot"
  [rigidfitcv]="the console build draws no plot"
)
no_plot_programs="autopdis volestim guinfit curvejoin chainpool modelclust modelavg modelpick
  modelalign mapprune modelseed stackfit13 stackfit20 fitrefine axisalign volgen hullgen formgen
  monofit poolselect symamp homoamp pairamp symgrid symduo duorefine2 clusterfit fastshape
  chainseed domainlink duoshape framered"
for program in $no_plot_programs; do no_picture[$program]="draws no plot"; done
window_programs="curvedesk curveplot guinfitpanel helplaunch modelbench peak frameconv framestack"
for program in $window_programs; do
  no_picture[$program]="window program: draws in its own window, not through gnuplot"
done

program_row() {
  local program=$1 inputs=$2 command=$3 answers=$4 row="$work/programs/$1"
  local folder="$row/run"
  mkdir -p "$folder"
  local failed=0
  report() { fail "$program: $*"; failed=1; }
  local file
  for file in $inputs; do cp "$pool/$file" "$folder/"; done
  command=${command#PELMO_PLOT_TERMINAL=png }
  local status=0
  (cd "$folder" && printf "$answers" | PELMO_PLOT_TERMINAL=emf timeout 120 bash -c "$command" \
    > ../run.out 2>&1) || status=$?
  [ "$status" = 0 ] || report "status $status: $(tail -c 300 "$row/run.out")"
  local reason
  reason=$(why_not_whole emf "$folder/gnu-screen")
  [ -z "$reason" ] || report "gnu-screen is not whole: $reason"
  if [ "${drawing[$program]}" != limit ]; then
    echo "$failed" > "$row/failed"
    return
  fi
  local earlier
  earlier=$(cd "$folder" && md5sum gnu-screen gnu-capture)
  local limit
  limit=$(limit_below "$folder/gnu-screen")
  status=0
  (cd "$folder" && printf "$answers" | PELMO_PLOT_TERMINAL=emf timeout 120 \
    bash -c 'trap "" XFSZ; ulimit -f '"$limit"'; exec bash -c "$0"' "$command" 2>&1 |
    cat > ../run.out)
  status=${PIPESTATUS[0]}
  [ "$status" != 0 ] || report "status 0 under a limit of $limit KiB"
  grep -q ' --F- Cannot write the file gnu-' "$row/run.out" ||
    report "no word of the picture under the limit: $(tail -c 300 "$row/run.out")"
  # The earlier pictures stand, or whole ones of a plot of this run that fitted (pdis draws
  # several plots): no picture is cut.
  if [ "$(cd "$folder" && md5sum gnu-screen gnu-capture)" != "$earlier" ]; then
    reason=$(why_not_whole emf "$folder/gnu-screen")$(why_not_whole postscript "$folder/gnu-capture")
    [ -z "$reason" ] || report "a picture was cut under the limit of $limit KiB: $reason"
  fi
  echo "$failed" > "$row/failed"
}

# The terminal names the back end accepts, from its own list.
terminals=$(awk '/gnuplot_terminal_names = \{/ { on = 1; next } on && /\};/ { exit }
                 on { gsub(/[",]/, " "); printf "%s", $0 }' \
  "$source_dir/libpelmo/plot/gnuplot/terminals.cpp")
declared=$(grep -oP 'std::array<std::string_view, \K[0-9]+(?=> gnuplot_terminal_names)' \
  "$source_dir/libpelmo/plot/gnuplot/terminals.cpp")
set -- $terminals
[ "$#" -gt 0 ] && [ "$#" = "$declared" ] ||
  { echo "FAIL the back end's $declared terminal names were read as $#" >&2; exit 1; }
known=$(gnuplot -e 'print GPVAL_TERMINALS' 2>&1)

parallel=${PELMO_PICTURES_JOBS:-6}
for terminal in $terminals; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
  terminal_row "$terminal" &
done
for row in "${quick_runs[@]}" "$pdis_plots"; do
  [[ $row == pdis\|lys.dat\ pdis.cfg\|pdis\|* ]] && continue  # the quick run without plots
  IFS='|' read -r program inputs command answers written <<< "$row"
  if [ -n "${drawing[$program]:-}" ]; then
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
    program_row "$program" "$inputs" "$command" "$answers" &
  fi
done
wait

failures=0
declare -A verdicts
for terminal in $terminals; do
  row="$work/terminals/$terminal"
  if [ ! -f "$row/failed" ]; then
    fail "$terminal: the row did not end"
    failures=$((failures + 1))
    continue
  fi
  failures=$((failures + $(cat "$row/failed")))
  verdict=$(cat "$row/verdict" 2> /dev/null || echo none)
  verdicts[$verdict]="${verdicts[$verdict]:-}$terminal "
done
for program in "${!drawing[@]}"; do
  row="$work/programs/$program"
  if [ ! -f "$row/failed" ]; then
    fail "$program: the row did not end"
    failures=$((failures + 1))
    continue
  fi
  failures=$((failures + $(cat "$row/failed")))
done
# Every program of the build has its row: a run that draws, or the reason it draws nothing.
# (The window builds, named with "qw", draw with the window back end.)
for path in "$program_dir"/*; do
  [ -f "$path" ] && [ -x "$path" ] || continue
  program=$(basename "$path")
  case $program in
    *.so) continue ;;
    *qw) [ -n "${no_picture[$program]:-}" ] ||
      no_picture[$program]="window build: draws in its own window, not through gnuplot" ;;
  esac
  if [ -z "${drawing[$program]:-}" ] && [ -z "${no_picture[$program]:-}" ]; then
    fail "$program has no row in the table"
    failures=$((failures + 1))
  fi
done

echo "file terminals, whole and kept under a limit: ${verdicts[file]:-}"
echo "drawing on the terminal: ${verdicts[terminal]:-}"
echo "LaTeX terminals, refused without .tex, whole with it: ${verdicts[latex]:-}"
echo "lacking in this gnuplot, stopping the run: ${verdicts[lacking]:-}"
echo "gnuplot crashing, stopping the run: ${verdicts[crashing]:-}"
for program in "${!drawing[@]}"; do
  if [ "${drawing[$program]}" = limit ]; then
    echo "$program: whole, and kept under a limit below it"
  else
    echo "$program: whole (no limit run: ${drawing[$program]})"
  fi
done
echo "programs drawing no picture here: ${#no_picture[@]}"
if [ $failures -gt 0 ]; then
  echo "$failures rows failed" >&2
  exit 1
fi
echo "every picture is whole in every terminal"
