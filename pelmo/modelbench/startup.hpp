// The bench's start-up: every field at its start value, the three-dimensional window, the
// bodies named on the command line, the work-directory file for the file dialog, the first
// drawing, and the Zoom In command that enters the key loop.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench.hpp"
#include "key_loop.hpp"

namespace pelmo::modelbench {

// The stop of a command-line load that a loader wrote to the text window.
inline constexpr const char* load_error_text = "MONIT: Load error";
// What follows it: the file that could not be loaded.
inline constexpr const char* load_error_file_text = ", file ";
// The work-directory file of the suite directory, as the bench names it.
inline constexpr const char* ini_file_name = "c:\\Pelmo\\modelbench.ini";

// The loaders a file name's last three characters choose.
enum class BodyKind { none, atomic, surface, shape };
// The kind of a body file by its last three characters (trailing blanks left out), compared
// case-sensitively: "pdb", "ent", "ENT", "PDB"; "sld", "SLD"; "flm", "FLM".
BodyKind body_kind(std::string_view name);
// Loads a body file by its kind into slot nbody + 1; false when no loader knows its kind. The
// status is the loader's (0: loaded, or a failure shown in a box).
bool load_body_file(Bench& bench, std::string_view name, int& status);
// A name less its last four characters, cut to 40; blank when it has fewer than five.
std::string amplitude_stem(std::string_view name);
// Writes the work-directory file: the current directory ending in "/", the old file deleted.
void write_work_directory_file();

// The empty scene of the start-up: scenesize 0.1, every facesign 1, no body, the view of
// half-height 1 cleared, the store ends, the free slots' matrices and the pending motions reset.
void empty_scene(Bench& bench);

// The start-up and the bench's run on the command-line arguments (the program's name left
// out), keys from read_key; returns the exit status (0 when the key loop returns). A loader's
// text-window failure stops the program with "MONIT: Load error", file <name> and status 1.
int modelbench(Bench& bench, const std::vector<std::string>& arguments,
               const std::function<int()>& read_key, const LoopHooks& hooks = {});

}  // namespace pelmo::modelbench
