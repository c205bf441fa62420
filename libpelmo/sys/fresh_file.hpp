// The parts of the output service that use only the standard library and the system's calls:
// the fresh file a result is written to beside its name, and the test for a link that another
// user planted in a shared folder. guinfit, which does not link libpelmo, writes its results
// by the same rules with the same code (as it shares output_written).
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/types.h>  // for uid_t

namespace pelmo {

// Makes a new empty file in `folder` whose name is `stem`, random letters and `ending`, and
// opens `stream` on it for reading and writing. The file is created exclusively and not through
// a link (a name planted in a shared folder is never opened, and another name is tried); the
// stream opens the created file itself through its descriptor, so a name swapped after the
// creation cannot redirect it. The file takes the mode (and, where the owner may give it, the
// group) of `like` when that file exists, else the mode of a new file. The path, or empty with
// errno set when no file could be made.
std::string open_fresh_file(const std::filesystem::path& folder, const std::string& stem,
                            const std::string& ending, std::fstream& stream,
                            const std::string& like = {});

// A fresh file beside a result's final name for the bytes written until its close (a short
// name, so that a long final name still leaves room; hidden, as it is a file of the run, not the
// user's), with the final file's mode when one stands there.
std::string open_temporary_beside(const std::filesystem::path& final_name, std::fstream& stream);

// The owner of `path` when it is a symbolic link that the running user must not follow: it
// stands in a sticky folder that others may write (the system's temporary folder, a group
// share) and belongs neither to the running user nor to the folder's owner, the rule by which
// the kernel's protected_symlinks refuses such links. Empty for any other name.
std::optional<uid_t> foreign_link_owner(const std::string& path);

}  // namespace pelmo
