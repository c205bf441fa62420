#!/bin/bash
# The small inputs the program tables run on, made once in a folder of their own: the bundled
# lysozyme files, autopdis's distance distribution, atomscat's amplitudes, three bead models and
# their list, a series of intensity files, a sequence, answer and command files, detector frames,
# a search volume, curves for phasebead and factorview, and window scripts.
# Sourced by the tables; the programs of the build must be on PATH. The table `quick_runs` at
# the end names a quick run of every program.

# Makes the inputs in <pool dir> (which must exist) from the sources in <source dir>; fails when
# one of them could not be made.
make_program_pool() {
  local source_dir=$1 pool=$2
  (
    cd "$pool"
    cp "$source_dir/examples/lysozyme.pdb" lys.pdb
    cp "$source_dir/examples/lysozyme_saxs.dat" lys.dat
    autopdis lys.dat > /dev/null 2>&1
    atomscat lys.pdb lys.dat /kp Y > /dev/null 2>&1
    awk 'BEGIN { c = cos(0.7); s = sin(0.7) }
         /^ATOM/ && substr($0, 13, 4) == " CA " {
           x = substr($0, 31, 8); y = substr($0, 39, 8); z = substr($0, 47, 8)
           head = substr($0, 1, 30); tail = substr($0, 55)
           printf "%s%8.3f%8.3f%8.3f%s\n", head, x, y, z, tail > "m1.pdb"
           printf "%s%8.3f%8.3f%8.3f%s\n", head, c * x - s * y + 3, s * x + c * y, z, tail > "m2.pdb"
           printf "%s%8.3f%8.3f%8.3f%s\n", head, x, c * y - s * z, s * y + c * z - 2, tail > "m3.pdb"
         }
         END { print "END" > "m1.pdb"; print "END" > "m2.pdb"; print "END" > "m3.pdb" }' lys.pdb
    printf 'm1.pdb\nm2.pdb\nm3.pdb\n' > models.txt
    for m in 1 2 3; do
      { echo " intensities of model $m"
        for k in $(seq 0 39); do printf ' %.2f %d\n' "$(echo "$k / 100" | bc -l)" $((1000 * m + k)); done
      } > $m.int
    done
    echo ACDEFGHIKLMNPQRSTVWY > x.seq
    formgen 1.int 2.int /out ff.dat > /dev/null 2>&1
    rm -f formgen_summary.txt
    mkdir chain
    cp m1.pdb m2.pdb m3.pdb chain/
    (cd chain && modelavg /a > /dev/null 2>&1)
    cp chain/modelavg.pdb chain/modelpick.log .
    rm -rf chain
    kernel_job=(PRINTER postscr INPUT1 lys.dat INPUT2 none NSKIP1 0 NSKIP2 0 OUTPUT p.out ISCALE 1
      DEVIAT 0.0 PLOINP No EXPERT none LKERN No JOBTYP 0 LZRMIN Yes LZRMAX Yes RMAX 50 NREAL 61
      KERNEL kern.bin IDET 0 ALPHA 1.0 EVAERR No PLOERR No NEXTJOB No)
    { echo "Lysozyme"; printf '%-8s[ %s ]\n' "${kernel_job[@]}"; } > pdis.cfg
    sed 's/lysozyme_saxs.dat/lys.dat/; s/lysozyme00.alm/lys00.alm/' \
      "$source_dir/examples/lysozyme_rigidfit.cmd" > rf.cmd
    cp "$source_dir/examples/lysozyme_rigidfit.ans" rf.ans
    printf "'lys.dat' 1 1.0 2 1.0\n" > run.con
    cp lys.dat lys01.dat
    printf 'multi.fit\nlys.dat\n1\n1.0\nlys00.alm\nP2\n30\n50\n70\n18\n9\n6\n' > symamp.cmd
    printf 'dimer.fit\nlys.dat\n1\n1.0\nlys00.alm\n0\n0\n0\n16\n1.0\n1\n5.0\n1\n' > homoamp.cmd
    printf 'pair.fit\nlys.dat\n1\n1.0\nlys00.alm\n1.0\nlys00.alm\n1.0\n0\n0\n0\n30\n0\n0\n0\n0\n0\n2.0\n1\n10.0\n1\n' \
      > duorefine.cmd
    printf 'lys.dat\n1\n1.0\nlys00.alm\n1.0\nlys00.alm\n1.0\n40\n70\n200\n22\n-18\n21\npass1.fit\nN\n' \
      > pairamp.cmd
    mkdir chains
    cp x.seq chains/
    (cd chains && chainpool /l /seq x.seq /nst 20 > /dev/null 2>&1)
    cp chains/juna00.int pool.int
    rm -rf chains
    echo > quarn.inp
    printf 'MODE,AUTO\nPROBLEM,USER\nMETHOD,SB\nRUN\nSET,STATUS,7,11\nPROBLEM,USER,O,1\nEXIT\n' > fit.cmd
    printf 'Lysozyme\nmeasured SAXS curve\ntest\n1\n0.01\nELLIPSOID\n1 1 1\n16 10 30\n1.5 0.5 3\n2\nlys01.dat\n1\n0.5\n' \
      > mix.ans
    printf '1\nlys.dat -1 P1 1 1.0 0 1 N\n' > curves.con
    printf '1\nlys.pdb N F P1\n' > units.con
    echo 0 > cross.con
    printf 'fixed.log\n3\n10\n' > cv.cmd
    printf 'grid.log\nlys.dat\n1\n1.0\nlys00.alm\n20\n1.0\n0\n15\n2\n12\n9\n' > symgrid.cmd
    printf 'trimer.fit\nlys.dat\n1\n1.0\nlys00.alm\nP3\n0\n0\n0\n18\n0\n0\n1.0\n1\n5.0\n1\n8\n5\n' > symduo.cmd
    # A pair whose start passes the contact test: the subunits touch at 13 Å from the axis.
    printf 'dimer.fit\nlys.dat\n1\n1.0\nlys00.alm\n0\n0\n0\n13\n1.0\n1\n5.0\n1\n' > duorefine2.cmd
    printf 'cluster.fit\nlys.dat\n1\n1.0\n2\n35\n0\n0\nlys00.alm\n1.0\n0\n0\n0\n0\n0\n0\ny\n' > clusterfit.cmd
    printf 'lys00.alm\n1.0\n0\n0\n0\n35\n0\n0\nN\n1.0\n0\n5.0\n0\n' >> clusterfit.cmd
    # The first 40 residues of lysozyme's trace and the sequence of the first 46.
    awk '/^ATOM/ && substr($0, 13, 4) == " CA " && n++ < 40' lys.pdb > known.pdb
    awk 'BEGIN { split("ALA A ARG R ASN N ASP D CYS C GLN Q GLU E GLY G HIS H ILE I LEU L LYS K MET M PHE F PRO P SER S THR T TRP W TYR Y VAL V", a, " ")
                 for (i = 1; i < 40; i += 2) letter[a[i]] = a[i + 1] }
         /^ATOM/ && substr($0, 13, 4) == " CA " && n++ < 46 { printf "%s", letter[substr($0, 18, 3)] }
         END { print "" }' lys.pdb > known.seq
    # A domain of lysozyme's first 40 residues with its amplitudes, a start model of it with a
    # tail of six dummy residues, and a command file of one construct.
    mkdir domain
    awk '/^ATOM/ && substr($0, 23, 4) + 0 <= 40' lys.pdb > domain/dom.pdb
    cp lys.dat domain/
    (cd domain && atomscat dom.pdb lys.dat /kp Y > /dev/null 2>&1)
    cp domain/dom.pdb domain/dom00.alm .
    rm -rf domain
    printf 'known.seq\n1\nknown.pdb\nN\nstart.pdb\n' | chainseed > /dev/null 2>&1
    printf 'dl.log\n1\n1 40\nlys.dat\n1\n1.0\ndom00.alm\n20\n' > dl.cmd
    # Detector frames: an angular axis of 50 channels and a set of three frames with its
    # calibration and error files; framestack's batch file of the set.
    python3 - <<'FRAMES'
import math, struct
def records(name, rows):
    with open(name, 'wb') as out:
        for row in rows: out.write(struct.pack('<%df' % len(row), *row))
def header(name, title, entries):
    with open(name, 'w') as out:
        out.write(title + '\n\n')
        for values, count, link, file in entries:
            out.write('%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d\n%s\n' % (values, count, 0, 0, 0, 0, 0, 0, 0, link, file))
records('S00001.SAX', [[0.002 + 0.001 * c for c in range(50)]])
header('S00000.SAX', '     S-axis', [(50, 1, 0, 'S00001.SAX')])
frames = [[f * 1000.0 * math.exp(-0.05 * c) + c for c in range(1, 51)] for f in (1, 2, 3)]
records('A01001.SAX', frames)
records('A01002.SAX', [[1.0, 1.0, 1.0]])
records('A01003.SAX', [[math.sqrt(v) for v in frame] for frame in frames])
header('A01000.SAX', 'set A01000.SAX',
       [(50, 3, 1, 'A01001.SAX'), (3, 1, 1, 'A01002.SAX'), (50, 3, 0, 'A01003.SAX')])
FRAMES
    printf 'S00000.SAX\n1\n50\nA01000.SAX/\n1\n1000\n' > framestack.bat
    # A search volume of radius 12 Å, two Guinier curves of Rg 12 Å (with and without errors),
    # their control file and the master file of the phases.
    printf '12\n\n\n\nP1\n1\nvol1\n' | volgen > /dev/null 2>&1
    awk 'BEGIN { print " Guinier curve"
                 for (k = 1; k <= 30; k++) { s = 0.005 * k; i = 1e6 * exp(-s * s * 48); print s, i, 0.02 * i } }' > a.dat
    awk 'BEGIN { print " Guinier curve"
                 for (k = 1; k <= 30; k++) { s = 0.005 * k; print s, 1e6 * exp(-s * s * 48) } }' > b.dat
    printf 'none.res 1\nname\nA setting\n30\na.dat 1 0 0 0 1 0 1\nb.dat 0 1 0 0 1 0 1\n' > run.ctl
    printf 'master\n30000 10000 0 0\n0 0 0 0\n1 1 0 0\nrun.ctl 0\n' > run.mst
    # A set of two curves.
    awk 'BEGIN { print "two curves"
                 for (i = 1; i <= 100; i++) { x = 0.01 * i; print x, exp(-x), 2 + sin(10 * x) } }' > two.dat
    # Window scripts: file dialogs cancelled (the names typed), plots closed by a key.
    printf 'file -> cancel\nfile -> cancel\nkey Enter\n' > atom.script
    printf 'file -> cancel\nkey Enter\n' > dialog.script
    printf 'key Enter\nkey Enter\n' > keys.script
    echo 'key Enter' > key.script
  )
  for needed in lys.out lys00.alm lys00.flm m3.pdb 3.int ff.dat modelavg.pdb modelpick.log pool.int vol1.pdb dom00.alm start.pdb; do
    [ -s "$pool/$needed" ] || { echo "the input $needed could not be made" >&2; return 1; }
  done
  return 0
}

# Starts a table's run from its arguments <source dir> <program dir> [program...]: sets
# `source_dir`, `program_dir`, `only` (the rows asked for; all when empty) and `failures` (0);
# makes a private folder `work` (removed at the exit) with the home and runtime folders the
# programs take, puts the programs of <program dir> first on PATH, with no display and no
# plots, and makes the pool of inputs in `pool`. Fails when an input could not be made.
start_program_table() {
  source_dir=$(cd "$1" && pwd)
  program_dir=$(cd "$2" && pwd)
  shift 2
  only=("$@")
  failures=0
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export PATH="$program_dir:$PATH" PELMO_PLOT_TERMINAL=none HOME="$work/home"
  export QT_QPA_PLATFORM=offscreen PELMO_WINDOW_CONSOLE=stdio XDG_RUNTIME_DIR="$work/runtime"
  unset PELMO DISPLAY
  mkdir -m 700 "$work/home" "$work/runtime"
  pool="$work/pool"
  mkdir "$pool"
  make_program_pool "$source_dir" "$pool"
}

# Counts a failed case of the table and says what failed.
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# True when the row of <program> is to run: no rows were asked for, or it is one of them.
row_is_asked_for() {
  [ ${#only[@]} -eq 0 ] || [[ " ${only[*]} " == *" $1 "* ]]
}

# Waits until fewer than <count> rows run in the background.
wait_for_a_free_row() {
  while [ "$(jobs -rp | wc -l)" -ge "$1" ]; do wait -n; done
}

# Adds to `failures` the count of failed cases each row left in its folder under "$work/rows"
# (a file `failed`); a row that left no count did not end, and fails (through `fail`).
count_row_failures() {
  local row_dir
  for row_dir in "$work"/rows/*; do
    [ -d "$row_dir" ] || continue
    if [ -f "$row_dir/failed" ]; then
      failures=$((failures + $(cat "$row_dir/failed")))
    else
      fail "$(basename "$row_dir"): the row did not end"
    fi
  done
}

# Fails (through the table's `fail`) for each program of <program dir> that has no entry in the
# associative array `listed`: a new program cannot be missed by a table.
every_program_has_a_row() {
  local program_dir=$1 path program
  for path in "$program_dir"/*; do
    [ -f "$path" ] && [ -x "$path" ] || continue
    program=$(basename "$path")
    case $program in *.so) continue ;; esac
    [ -n "${listed[$program]:-}" ] || fail "$program has no row in the table"
  done
}

# A quick run of every program of the build, as a user would make it on the pool's inputs:
# program | inputs from the pool (the first is the one a table aims at, as the links do) |
# command | answers (printf format) | the files the run writes. A program without a quick run
# yet has "-" for its command and the reason in place of its files.
quick_runs=(
  "autopdis|lys.dat|autopdis lys.dat||lys.out"
  "volestim|lys.dat|volestim lys.dat||lys.out"
  "guinfit|lys.dat|guinfit -o r.txt lys.dat||r.txt"
  "atomscat|lys.dat lys.pdb|atomscat lys.pdb lys.dat||atomscat_summary.txt"
  "neutscat|lys.dat lys.pdb|neutscat lys.pdb lys.dat||neutscat_summary.txt"
  "curvejoin|2.int 1.int 3.int|curvejoin|.int\\n|jun.int"
  "chainpool|x.seq|chainpool /l /seq x.seq /nst 3||tmp.pdb Chainpoola.log Size_lista.txt juna00.int"
  "pdis|lys.dat pdis.cfg|pdis||p.out kern.bin"
  "modelclust|m3.pdb m1.pdb m2.pdb models.txt|modelclust models.txt||m1r.pdb m2r.pdb m3r.pdb clustering.log m1-avr.pdb m1-flt.pdb modelalignm1.log"
  "modelavg|m3.pdb m1.pdb m2.pdb|modelavg /a||modelpick.inp modelpick.log stackfit.cmd m2r.pdb m3r.pdb modelalign.log modelavg.pdb mapprune.pdb modelseed.pdb"
  "modelpick|m3.pdb m1.pdb m2.pdb|modelpick /b||modelpick.inp modelpick.log"
  "modelalign|m3.pdb m1.pdb m2.pdb modelpick.log|modelalign /b||m2r.pdb m3r.pdb modelalign.log stackfit.cmd"
  "mapprune|modelavg.pdb|mapprune /b||mapprune.pdb"
  "modelseed|modelavg.pdb|modelseed /b||modelseed.pdb"
  "stackfit13|m1.pdb m2.pdb|stackfit13 m1.pdb m2.pdb||m2r.pdb"
  "stackfit20|m1.pdb m2.pdb|stackfit20 m1.pdb m2.pdb||m2r.pdb"
  "fitrefine|m1.pdb m2.pdb|fitrefine m1.pdb m2.pdb||m2r.pdb"
  "axisalign|m1.pdb m2.pdb|axisalign m1.pdb m2.pdb||m1r.pdb"
  "volgen||volgen|30\\n\\n\\n\\nP1\\n1\\nvol1\\n|vol1.pdb"
  "hullgen|lys00.flm|hullgen lys00.flm||lys00.sld"
  "formgen|1.int 2.int|formgen 1.int 2.int /out ff.dat||ff.dat formgen_summary.txt"
  "fracfit|3.int ff.dat|fracfit /ff ff.dat 3.int /out m.log||3.fit m.log vofr_summary.txt"
  "rigidfit|lys.pdb lys.dat lys00.alm rf.cmd rf.ans|rigidfit rf.cmd < rf.ans||lysozy.pdb lysozy-1.fit lysozyme_rigid.log rigidfit.err"
  "bodymix|lys01.dat quarn.inp fit.cmd mix.ans|PELMO_PLOT_TERMINAL=png bodymix /cmd=fit.cmd /ucmd=mix.ans||bodymix.log lys01.fit lys01.pam lys01.str gnu-screen"
  "multiplot|lys.dat run.con|multiplot run.con|\\n\\nY\\nout.dat\\n\\n\\n|out.dat"
  "monofit|m1.pdb m2.pdb|monofit m1.pdb m2.pdb|\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n|m2r.pdb"
  "poolselect|lys.dat pool.int|poolselect|0\\nlys.dat\\n\\npool.int\\ny\\n0\\n2\\n2\\n1\\n0\\n1\\n\\n\\n\\n\\n|GA001.log"
  "symamp|lys.dat lys00.alm lys.pdb symamp.cmd|symamp symamp.cmd||multi.fit multi.pdb symamp.err"
  "homoamp|lys.dat lys00.alm lys.pdb homoamp.cmd|homoamp homoamp.cmd||dimer.fit homoamp.err"
  "pairamp|lys.dat lys00.alm lys.pdb pairamp.cmd|pairamp pairamp.cmd||pass1.fit pairamp.err"
  "duorefine|lys.dat lys00.alm lys.pdb duorefine.cmd|duorefine duorefine.cmd||pair.fit duorefine.pdb duorefine.err"
  "symgrid|lys.dat lys00.alm lys.pdb symgrid.cmd|symgrid symgrid.cmd|P1\\n\\n|grid.log grid-1.pdb grid-1.fit symgrid.err"
  "symduo|lys.dat lys00.alm lys.pdb symduo.cmd|symduo symduo.cmd||trimer.fit trimer.pdb symduo.err"
  "duorefine2|lys.dat lys00.alm lys.pdb duorefine2.cmd|duorefine2 duorefine2.cmd||dimer.fit duorefine2.pdb duorefine2.err"
  "clusterfit|lys.dat lys00.alm lys.pdb clusterfit.cmd|clusterfit clusterfit.cmd||cluster.fit cluster.pdb clusterfit.err"
  "duogrid|lys.dat lys00.alm lys00.flm lys.pdb|duogrid|g.log\\nlys.dat\\n1\\n1.0\\nlys00.alm\\n9\\nlys00.alm\\n9\\n3.0\\n0\\n30\\n\\n1\\nY\\npick.pdb\\nN\\n|g.log g.fit g.pdb pick.pdb pick.fit"
  "bodyfit|lys.dat|bodyfit lys.dat /b 1 1 9999 3|\\n|lys-cylind.dat"
  "rigidfitcv|lys.dat lys.pdb curves.con units.con cross.con cv.cmd|rigidfitcv cv.cmd|P1\\ncurves.con\\n\\nunits.con\\ncross.con\\n\\n\\n\\n\\n\\n|fixed.log fixed.pdb fixed-1.fit rigidfit.err"
  # Window builds that take the same command lines and answers, offscreen.
  "bodyfitqw|lys.dat|bodyfitqw lys.dat /b 1 1 9999 3|\\n|lys-cylind.dat"
  "rigidfitcvqw|lys.dat lys.pdb curves.con units.con cross.con cv.cmd|rigidfitcvqw cv.cmd|P1\\ncurves.con\\n\\nunits.con\\ncross.con\\n\\n\\n\\n\\n\\n|fixed.log fixed.pdb fixed-1.fit"
  "bodymixqw|lys01.dat quarn.inp fit.cmd mix.ans|bodymixqw /cmd=fit.cmd /ucmd=mix.ans||bodymix.log lys01.fit lys01.pam lys01.str"
  "multiplotqw|lys.dat run.con keys.script|PELMO_WINDOW_SCRIPT=keys.script multiplotqw run.con|\\n\\nY\\nout.dat\\n\\n\\n|out.dat"
  # Window builds whose dialogue asks for the names, their file dialogs cancelled.
  "atomscatqw|lys.pdb lys.dat atom.script|PELMO_WINDOW_SCRIPT=atom.script atomscatqw|0\\nlys.pdb\\n\\n\\n\\n\\nN\\nY\\nlys.dat\\nN\\n1\\n\\nY\\nN\\n|lys00.log lys00.int lys00.fit lys00.flm lys00.sav lys00.alm"
  "neutscatqw|lys.pdb lys.dat atom.script|PELMO_WINDOW_SCRIPT=atom.script neutscatqw|0\\nlys.pdb\\n\\n\\n0.45\\n46\\n0.5\\n1.5\\n0.9\\n\\n\\nY\\nlys.dat\\n1\\n\\nY\\nN\\nN\\n|lys00.log lys00.int lys00.fit lys00.flm lys00.sav lys00.alm"
  "beadshapeqw|lys.out dialog.script|PELMO_WINDOW_SCRIPT=dialog.script beadshapeqw|E\\nlys.log\\nlys.out\\nlys test\\n1\\n1\\n40\\n-1\\n10\\n\\nP1\\n\\n6\\n\\n\\n\\n\\n\\n\\nY\\n\\n\\n\\n\\n0.9\\n1\\n2000\\n200\\n5\\n3\\n|lys.log lys.fit lys.fir lys-0.pdb lys-1.pdb"
  "beadchainqw|lys.out dialog.script|PELMO_WINDOW_SCRIPT=dialog.script beadchainqw|E\\nlys.log\\nlys.out\\nplotted\\n\\n\\n\\n\\nP1\\n20\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\nN\\n\\n\\n\\n\\n\\n\\n\\n100\\n\\n0\\n3\\n|lys.log lys.fit lys.fir lys.pdb"
  "beadchainpqw|lys.out dialog.script|PELMO_WINDOW_SCRIPT=dialog.script beadchainpqw|E\\nlys.log\\nlys.out\\nplotted\\n\\n\\n\\n\\nP1\\n20\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n100\\n\\n0\\n3\\n|lys.log lys.fir lys.pdb lys.hst"
  "pdisqw|lys.dat pdis.cfg|pdisqw||p.out kern.bin"
  "rigidfitqw|lys.pdb lys.dat lys00.alm rf.cmd rf.ans|rigidfitqw rf.cmd < rf.ans||lysozy.pdb lysozy-1.fit lysozyme_rigid.log"
  "fracfitqw|3.int ff.dat|fracfitqw /ff ff.dat 3.int /out m.log||3.fit m.log vofr_summary.txt"
  # The modelling programs check every name before the model run: their refusals are quick.
  "beadshape|lys.out|beadshape lys.out /mo f||lys.log lys.fit lys.fir lys-0.pdb lys-1.pdb"
  "fastshape|lys.out|fastshape --mode=fast --prefix=m1 -q lys.out||m1.log m1.fit m1.fir m1-0.pdb m1-1.pdb m1.in"
  "beadchain|lys.out|beadchain lys.out 50||lys.log lys.fit lys.fir lys.pdb"
  "beadchainp|lys.out|beadchainp lys.out 50||lys.log lys.fit lys.fir lys.pdb lys.hst"
  "chainseed|known.seq known.pdb|chainseed|known.seq\\n1\\nknown.pdb\\nN\\nseed.pdb\\n|seed.pdb"
  "domainlink|lys.dat dom00.alm dom.pdb start.pdb dl.cmd|domainlink dl.cmd|start.pdb\\n\\nP1\\n\\n\\n\\n\\n\\n\\n\\nN\\nN\\n|dl.log dl.pdb dl-1.fit t-1.dat linkfit.err"
  "unitrecon|lys.out known.pdb|unitrecon|\\nrun.log\\nlys.out\\nreconstruction test\\n\\n\\nknown.pdb\\n\\n\\n\\n\\n|run.log run.fit run.fir run.pdb"
  "tailgrow|lys.out known.pdb|tailgrow|\\ntail.log\\nlys.out\\nreconstruction test\\n\\n\\nknown.pdb\\n\\n\\n0\\n\\n\\n|tail.log tail.fit tail.fir tail.pdb"
  "loopfill|lys.out known.pdb known.seq|loopfill|\\nrun.log\\nloopfill test\\nlys.out\\n\\n\\nknown.pdb\\n\\n\\n\\n6\\n\\n\\n\\nknown.seq\\n\\n|run.log run.fit run.fir run.pdb run0.pdb"
  "unitreconqw|lys.out known.pdb dialog.script|PELMO_WINDOW_SCRIPT=dialog.script unitreconqw|\\nrun.log\\nlys.out\\nreconstruction test\\n\\n\\nknown.pdb\\n\\n\\n\\n\\n|run.log run.fit run.fir run.pdb"
  "tailgrowqw|lys.out known.pdb dialog.script|PELMO_WINDOW_SCRIPT=dialog.script tailgrowqw|\\ntail.log\\nlys.out\\nreconstruction test\\n\\n\\nknown.pdb\\n\\n\\n0\\n\\n\\n|tail.log tail.fit tail.fir tail.pdb"
  "loopfillqw|lys.out known.pdb known.seq dialog.script|PELMO_WINDOW_SCRIPT=dialog.script loopfillqw|\\nrun.log\\nloopfill test\\nlys.out\\n\\n\\nknown.pdb\\n\\n\\n\\n6\\n\\n\\n\\nknown.seq\\n\\n|run.log run.fit run.fir run.pdb run0.pdb"
  "phasebead|a.dat b.dat vol1.pdb run.ctl run.mst|phasebead|run.log\\ntest run\\nrun.mst\\n\\nvol1.pdb\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n200\\n20\\n\\n1\\n\\n|run.log run.pdb run-0.pdb run-1.pdb run01.fit run02.fit"
  "duoshape|lys.dat|duoshape|\\nlys.dat\\n\\n\\nx.flm\\n\\n\\nPmmm\\n\\n\\n14\\n14.5\\n|x.flm x.em1 x.fim"
  # Window programs with a console form or a batch file (framestack's in the suite folder).
  "frameconv|A01001.SAX S00000.SAX S00001.SAX A01000.SAX A01002.SAX A01003.SAX dialog.script|PELMO_WINDOW_SCRIPT=dialog.script frameconv|S00000.SAX\\n\\nA01000.SAX\\nN\\n|A01001.dat"
  "framestack|A01001.SAX S00000.SAX S00001.SAX A01000.SAX A01002.SAX A01003.SAX framestack.bat key.script|PELMO=. PELMO_WINDOW_SCRIPT=key.script framestack||A01000.dat"
  "factorview|two.dat|factorview two.dat /K||_Ncomp_.log _U_.dat _S_.dat"
  # Programs without a quick run yet: named with the reason, counted and shown as not run.
  "curvedesk|-|-|-|window program: its files are written from menus"
  "curveplot|-|-|-|window program: writes settings only"
  "framered|-|-|-|reduces its data sets in its working folder: the raw set read is the set rewritten"
  "guinfitpanel|-|-|-|window program: its files are written from menus"
  "helplaunch|-|-|-|window program: starts the help browser"
  "modelbench|-|-|-|window program: its files are written from menus"
  "peak|-|-|-|window program: its files are written from menus"
)
