// The run of modelavg: banner, command line, the list question and the averaging.
#include "modelavg.hpp"

#include "automatic_chain.hpp"    // for run_automatic_chain
#include "program_frame.hpp"         // for ask_file_name, require_name_field
#include "map_average.hpp"        // for mapaverage
#include "sys/held_name.hpp"      // for HeldName, hold_fixed_name
#include "sys/units.hpp"          // for write_line

namespace pelmo::modelavg {
namespace {

// Turns the command words into options and carries out one of three runs: the help text, the
// five-step chain or a single averaging. parse_arguments settles the mode from the first word, and
// run_modelavg prints the banner before it looks at that mode. Help and chain return early;
// otherwise an AverageSettings is filled here and handed to mapaverage, which does the averaging.
constexpr int screen = console_output_unit;

const std::vector<std::string> help = {
    " Given a list of models in PDB format, positioned ",
    " to yield the best overlap, the program remaps    ",
    " them onto a grid of densely packed beads to      ",
    " compute a  frequency map. For each bead, cross   ",
    " volume with proximal dummy atoms in the input    ",
    " models (occupancy) is computed and saved onto    ",
    " modelavg.pdb (columns 56-60). This output file    ",
    " can be further processed by the program MAPPRUNE. ",
    " The input file has the format                    ",
    "    filename1.pdb                                 ",
    "    filename2.pdb                                 ",
    "     ...                                          ",
    "    filenamelast.pdb                              ",
    " By default, only CA atoms are used to compute    ",
    " the probability map.                             ",
    " Default input file name is modelalign.log, and       ",
    " the output file from MODELALIGN can be directly used ",
    " as input for MODELAVG.                            ",
    " The user can also make the input file for MODELAVG",
    " manually (filename maximum 30 characters).       ",
    " The input file name can be specified from the    ",
    " command string by calling MODELAVG FILE.NAME      ",
    " Calling MODELAVG /b runs a batch mode where        ",
    " the file modelalign.log is read.                     ",
    " For BEADSHAPE or BEADCHAIN averaging, 10-15 models     ",
    " are recommended. Maximum number of files is 50   ",
    " For BEADSHAPE models, the excluded volumes are read ",
    " from the input file and an average excluded      ",
    " volume is written to MODELAVG.PDB to define the   ",
    " default cut-off for MAPPRUNE.                     ",
    " ----------------------------------------------   ",
    " Calling MODELAVG /a automatically runs all        ",
    " programs of the package: modelpick, modelalign, modelavg ",
    " in batch mode, mapprune and modelseed              ",
    " One can also specify the symmetry, e.g. by typing",
    " modelavg.exe /a P2                                ",
};

}  // namespace

const std::vector<std::string>& help_lines() { return help; }

// The first word decides: {"/a", "P2"} gives the chain with symmetry P2, {"/b"} keeps the default
// list modelalign.log, and {"my.lst"} makes my.lst the list. No word at all leaves the defaults,
// with the questions asked. A second word counts after "/a" and is ignored otherwise.
ModelavgOptions parse_arguments(const std::vector<std::string>& words) {
  ModelavgOptions options;
  if (words.empty()) return options;
  options.interactive = false;
  // Two characters are compared, so "/help" acts as "/h". An empty word is allowed here: substr
  // then gives an empty key, which matches no switch.
  const std::string key = words[0].substr(0, 2);
  if (key == "/h" || key == "/H") {
    options.help = true;
  } else if (key == "/a" || key == "/A") {
    options.automatic = true;
    if (words.size() >= 2) options.symmetry = words[1];
  } else if (key != "/b" && key != "/B") {
    mapavg::require_name_field(words[0], list_name_length, "List file");
    options.list_file = words[0];
  }
  return options;
}

void run_modelavg(const ModelavgOptions& options, const std::string& command_name) {
  mapavg::write_average_banner();
  if (options.help) {
    for (const std::string& line : help) write_line(screen, line);
    return;
  }
  if (options.automatic) {
    // Leaves before the map name is held. The chain starts modelavg again as one of its steps,
    // with "/b", and that run takes the averaging path below.
    run_automatic_chain(options.symmetry, command_name);
    return;
  }
  mapavg::AverageSettings settings;
  // The map keeps its name for mapprune and modelseed: held for the run.
  const HeldName held = hold_fixed_name(settings.map_file, "modelavg");
  settings.interactive = options.interactive;
  // The question is put in interactive mode, where list_file still has its default because no word
  // was given. In batch mode the name was already checked by parse_arguments, or is the default
  // after "/b".
  settings.list_file = options.interactive ? mapavg::ask_file_name("Input file list", options.list_file, list_name_length, "List file") : options.list_file;
  mapavg::mapaverage(settings);
}

}  // namespace pelmo::modelavg
