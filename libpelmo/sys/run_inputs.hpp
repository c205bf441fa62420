// The files a run has read, kept so that no result of the run is written over one of them:
// the unit table counts every file it reads from, readers that open files of their own count
// theirs, and every open for writing asks before it replaces anything. Files are known by
// device and inode, so another path, a symbolic link or a hard link to an input is the input.
#pragma once

#include <string>

namespace pelmo {

// Counts `path` as an input of the run, unless the run wrote that file itself (a result read
// back is no input). A name that leads to no file is ignored.
void note_run_input(const std::string& path);
// Counts the file `path` leads to as written by the run: reading it later makes no input.
void note_run_output(const std::string& path);
// The name under which the run read the file `path` leads to; empty when that file is no
// input of the run (or no file stands there).
std::string run_input_at(const std::string& path);
// Stops the run, with the suite's refusal naming both files, when `path` leads to an input
// of the run; a refused name is never opened for writing.
void refuse_replacing_run_input(const std::string& path);
// Forgets every input and output noted so far (a new run in the same process).
void forget_run_files();

}  // namespace pelmo
