// Whether two names lead to one file, and whether a log question may replace the file a name
// leads to: the guards that keep a result or a log from being written over a file the run reads.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelmo {

// True when the two names lead to one file: the same device and inode when both exist (so
// "x", "./x", a hard link and a symbolic link to it are one file), otherwise the same
// absolute path once "." and ".." are resolved. Blank names lead to no file.
bool same_file(const std::string& a, const std::string& b);

// The first of `inputs` that `output` leads to (blank inputs skipped); empty when none.
std::string input_replaced_by(const std::string& output, std::span<const std::string> inputs);

// True when a log question may take `path`: no file stands there, the file is empty, or its
// first line that is not blank (among the first few) begins, leading blanks aside, with
// `start_text`, the words a program writes at the head of each of its logs ("=== BEADSHAPE53
// started at"). Anything else is some other file, and a log would destroy it.
bool may_replace_log(const std::string& path, std::string_view start_text);

// The refusal of a log name that may_replace_log turns down, with the name.
std::string log_name_refused_text(std::string_view path);

// Why an input named in an answer cannot be read: the head (" Error -- cannot open the file "
// unless a program has its own), the name, ": " and "no such file", "it is a folder" or "it
// cannot be read".
std::string unopened_input_text(const std::string& path,
                                std::string_view head = " Error -- cannot open the file ");
// Why an input named in an answer was refused once read: unopened_input_text when it does not
// open, else " Error -- the file <name> cannot be used".
std::string unusable_input_text(const std::string& path);

// Why a write must not follow the name `path`: it is another user's link in a shared folder
// (see foreign_link_owner), which is never followed, as the system's own guard of such folders
// does. Empty when the name may be followed (no link, a link of the user's own, another folder).
std::string foreign_link_reason(const std::string& path);

// The refusal of an output name that leads to an input of the run, with both names.
std::string input_replaced_text(std::string_view output, std::string_view input);

}  // namespace pelmo
