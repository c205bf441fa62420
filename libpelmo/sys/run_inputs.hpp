// The files a run has read, kept so that no result of the run is written over one of them:
// the unit table counts every file it reads from, readers that open files of their own count
// theirs, and every open for writing asks before it replaces anything. Files are known by
// device and inode, so another path, a symbolic link or a hard link to an input is the input.
// A file is also known before it is read, from the moment the run meets its name: a word of
// the command line, an answer, a name in a list the run read or a match of a pattern it
// listed. Such a named file may be written under the name it was given (an output the user
// named), but never under another name that leads to it (a link or a hard link planted at a
// result's name), so that a run never writes over a file it will read only later.
#pragma once

#include <string>
#include <vector>

#include "sys/units.hpp"  // for cannot_write_caption

namespace pelmo {

// Counts `path` as an input of the run, unless the run wrote that file itself (a result read
// back is no input). A name that leads to no file is ignored.
void note_run_input(const std::string& path);
// Counts the file `path` leads to as named for the run (see above): writing it under another
// name is refused as for an input. A name that leads to no file, or to a file the run wrote
// itself, is ignored. The arguments of the command line are named without a call, before the
// first question about an input.
void note_named_file(const std::string& path);
// Counts the file `path` leads to as written by the run: reading it later makes no input.
void note_run_output(const std::string& path);
// The name under which the run read the file `path` leads to; empty when that file is no
// input of the run (or no file stands there).
std::string run_input_at(const std::string& path);
// The same for a write that reaches `path` while the program writes the name `written_as` (a
// result renamed over the file its link names): a named file may be written only under the
// name it was given.
std::string run_input_at(const std::string& path, const std::string& written_as);
// Stops the run, with `caption`, the name and the reason, when `path` is another user's link in
// a shared folder (see foreign_link_reason): such a link is never followed.
void refuse_foreign_link(const std::string& path, const char* caption = cannot_write_caption);
// Stops the run, with the suite's refusal naming both files, when `path` leads to an input
// of the run; a refused name is never opened for writing. A name that is another user's link
// in a shared folder (see foreign_link_reason) is refused too, with cannot_write_caption.
void refuse_replacing_run_input(const std::string& path);
// The same for a write that reaches `path` while the program writes `written_as` (see above).
void refuse_replacing_run_input(const std::string& path, const std::string& written_as);
// A count that grows whenever a file becomes an input of the run or is named: a file written in
// place is asked about again only when it changed.
unsigned long run_files_noted();
// Forgets every input and output noted so far (a new run in the same process).
void forget_run_files();
// Forgets every input and named file noted so far and counts the files `paths` lead to as the
// inputs (see note_run_input; the run's outputs stay noted): a program that serves one command
// after another and reads the files it holds anew for each guards only those it holds now.
void replace_run_inputs(const std::vector<std::string>& paths);

}  // namespace pelmo
