#!/bin/bash
# Every file the suite creates or changes is written through the output service (the unit table
# of libpelmo/sys/units.cpp and the routines over it): a file made or changed any other way is
# one that no check of the run sees (an input replaced, a link followed, a temporary taken by
# another user, a part left by a full disk). This scan of the program and library sources finds
# every way to create or change a file with the standard library, C or the system's calls (and
# Qt's writing files): streams opened for writing, fopen in any mode but reading, open, creat and
# openat with writing flags, rename, the filesystem library's rename, copy and copy_file, links
# made, modes or owners changed, files resized or made as temporaries, named pipes made, also
# where a using-directive drops the std:: part. It fails on each such line that no entry of the
# allow-list below covers: an entry names a file and the function (or the class or struct)
# whose body holds the line, never a whole file.
# Usage: result_writers.sh <source folder>
set -euo pipefail
cd "$1"
folders=()
for folder in libpelmo pelmo quarn qwin; do
  [ -d "$folder" ] && folders+=("$folder")
done

# The ways to create or change a file: a name, a Perl-style pattern of the line, and a pattern
# of the lines that match it without writing (empty for none), joined by "@@".
ways=(
  'output stream@@\b(basic_|w)?ofstream\b(?!\s*[&*])@@'
  'file stream@@\b(basic_|w)?fstream\b(?!\s*[&*])@@ios(_base)?::in\b(?!.*::(out|app|trunc)\b)'
  'file buffer@@\b(basic_|w)?filebuf\b(?!\s*[&*])@@'
  'fopen@@\b(fopen|fopen64|fdopen|freopen)\s*\(@@,\s*"rb?"\s*\)'
  'open flags@@\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b@@'
  'creat@@\bcreat(64)?\s*\(@@'
  'rename@@\brename(at2?)?\s*\(@@'
  'copy_file@@\bcopy_(file|symlink)\s*\(@@'
  'filesystem copy@@\b(?!(std|ranges)::)\w+::copy\s*\(@@'
  'resize@@\b(resize_file|ftruncate)\s*\(|::truncate\s*\(@@'
  'link@@\b(create_symlink|create_hard_link|create_directory_symlink)\s*\(|(?<![\w.>:])(sym)?link(at)?\s*\(\s*[^)\s]|(?<![\w.>])::(sym)?link(at)?\s*\(@@'
  'mode or owner@@\b(chmod|fchmod|fchmodat|chown|fchown|lchown)\s*\(|\b(filesystem|fs)::permissions\s*\(@@'
  'temporary file@@\b(mkstemps?|mkostemps?|tmpfile)\s*\(@@'
  'named pipe@@\bmkfifo(at)?\s*\(|\bmknod(at)?\s*\(@@'
  'writing mode@@\bios(_base)?::(out|app|trunc)\b@@stringstream'
  'Qt file@@\bQSaveFile\b|(QIODevice|QFile)::(WriteOnly|ReadWrite|Append|Truncate)\b@@'
)
# After "using namespace std::filesystem" (or "using std::filesystem::copy") a bare copy( is
# the filesystem's.
bare_copy='(?<![\w:.>])copy\s*\('
filesystem_using='using\s+(namespace\s+std::filesystem\b|std::filesystem::copy\b)'

# The functions, classes and structs that may create or change files themselves, each with its
# reason, as "file|function".
allowed=(
  # The output service itself: the unit table, its fresh files and the routines over it.
  'libpelmo/sys/units.cpp|UnitFile'                 # a unit's stream
  'libpelmo/sys/units.cpp|begin_write'              # a sequential write cuts what follows
  'libpelmo/sys/units.cpp|open_unit'
  'libpelmo/sys/units.cpp|close_unit'               # a result takes its name
  'libpelmo/sys/units.cpp|publish_unit'             # a published result goes on in a fresh file
  'libpelmo/sys/units.cpp|write_kept_file_beside'   # a kept file rewritten goes on beside it
  'libpelmo/sys/units.cpp|ResultsHeld::publish'     # held results take their names
  'libpelmo/sys/units.cpp|DescriptorOf'             # the descriptor of a stream it reads
  'libpelmo/sys/fresh_file.cpp|open_fresh_file'     # the exclusive temporary beside a result
  'pelmo/guinfit/output_file.hpp|OutputFile'        # guinfit links no libpelmo: the same rules
  'pelmo/guinfit/output_file.cpp|OutputFile::OutputFile'
  'pelmo/guinfit/output_file.cpp|OutputFile::close'
  # The empty lock companion of a name a run holds (opened read-only, never written).
  'libpelmo/sys/held_name.cpp|lock_companion'
  # Settings, no result: the file dialogue's and the bench's ini files of the last folder.
  'libpelmo/sys/file_dialog.cpp|save_last_directory'
  'libpelmo/sys/file_dialog.cpp|asknamqw'
  'pelmo/modelbench/startup.cpp|write_work_directory_file'
  # The named pipes a program the run starts writes into (gnuplot's pictures), in the run's
  # scratch folder: read as they come, never a file of the user's.
  'libpelmo/sys/unix/process_unix.cpp|FolderPipes'
  # The plot back end's command and data files for gnuplot, in the run's scratch folder.
  'libpelmo/plot/gnuplot/gnuplot_backend.hpp|GnuplotPlot'
  'libpelmo/plot/gnuplot/gnuplot_backend.cpp|GnuplotPlot::create'
  'libpelmo/plot/gnuplot/gnuplot_backend.cpp|GnuplotPlot::write_data_file'
  # bodymix takes back what a stopped run appended to its own logs and results.
  'pelmo/bodymix/result_files.cpp|take_back_outputs'
  # The window layer: a test script's trace and clipboard files (test support), its own whole
  # write where no suite writer is installed, pictures made in memory, a process's channels.
  'qwin/qw/session.hpp|Session'
  'qwin/qw/session.cpp|Session::Session'
  'qwin/qw/session.cpp|Session::clipboard_step'
  'qwin/qw/actions.cpp|write_beside_and_rename'
  'qwin/qw/actions.cpp|picture_bytes'
  'qwin/qw/actions.cpp|pdf_bytes'
  'pelmo/helplaunch/browser.cpp|run_browser'
)

# Prints "file<TAB>line<TAB>scope" for every line of the C++ files named: the function, class
# or struct that the definition at the left margin above it opens (empty at file level). A
# definition's head is a line at the margin with a "(" that ends in no ";"; a "}" at the margin
# closes it.
scopes_of() {
  awk '
    FNR == 1 { scope = "" }
    /^}/ { print FILENAME "\t" FNR "\t" scope; scope = ""; next }
    /^(struct|class|union)[ \t]/ { split($0, w, /[ \t:{]+/); scope = w[2] }
    /^[A-Za-z_~\[]/ && /\(/ && !/;[ \t]*$/ && !/^(namespace|using|return|typedef|extern|template|enum)[ \t(<]/ {
      head = substr($0, 1, index($0, "(") - 1)
      sub(/[ \t]+$/, "", head)
      n = split(head, w, /[ \t*&]+/)
      scope = w[n]
    }
    { print FILENAME "\t" FNR "\t" scope }
  ' "$@"
}

# grep that finds nothing is no failure; a pattern or a file it cannot read stops the check.
search() {
  local status=0
  grep "$@" || status=$?
  if [ "$status" -gt 1 ]; then
    echo "result_writers.sh: grep failed on $*" >&2
    exit 2
  fi
}

found=""
for way in "${ways[@]}"; do
  pattern=${way#*@@}
  harmless=${pattern#*@@}
  pattern=${pattern%%@@*}
  hits=$(search -rnP --include='*.cpp' --include='*.hpp' --include='*.h' --include='*.cc' \
           --include='*.c' "$pattern" "${folders[@]}")
  # Comments and preprocessor lines write nothing.
  hits=$(search -vP '^[^:]+:[0-9]+:\s*(//|/?\*|#)' <<< "$hits")
  if [ -n "$harmless" ]; then hits=$(search -vP "$harmless" <<< "$hits"); fi
  [ -n "$hits" ] && found+="$hits"$'\n'
done
for file in $(search -rlP --include='*.cpp' --include='*.hpp' "$filesystem_using" "${folders[@]}"); do
  hits=$(search -nP "$bare_copy" "$file" | sed "s|^|$file:|")
  [ -n "$hits" ] && found+="$hits"$'\n'
done

found=$(sort -u <<< "$found" | sed '/^$/d')
refused=""
if [ -n "$found" ]; then
  # The hits with their scopes, against the allow-list; then the entries that cover no line,
  # which would let a later write there pass unseen.
  refused=$(awk -F'\t' '
    FNR == 1 { input++ }
    input == 1 { allowed[$0] = 1; next }
    input == 2 { scope[$1 ":" $2] = $3; next }
    {
      split($0, part, ":")
      file = part[1]; line = part[2]
      text = substr($0, length(file) + length(line) + 3)
      where = scope[file ":" line]
      if ((file "|" where) in allowed) { used[file "|" where] = 1; next }
      printf "%s:%s (in %s): %s\n", file, line, where == "" ? "file scope" : where, text
    }
    END { for (entry in allowed) if (!(entry in used)) print "allow-list entry " entry " covers no line" }
  ' - <(scopes_of $(cut -d: -f1 <<< "$found" | sort -u)) <(echo "$found") \
    <<< "$(printf '%s\n' "${allowed[@]}")")
fi
if [ -n "$refused" ]; then
  echo "files created or changed outside the output service:" >&2
  echo "$refused" >&2
  exit 1
fi
echo "no file is created or changed outside the output service"
