// The run of mapprune: banner, command line, the map question and the filtering.
#include "mapprune.hpp"

#include "program_frame.hpp"   // for ask_file_name, require_name_field
#include "map_filter.hpp"   // for mapfilter
#include "sys/held_name.hpp"  // for HeldName, hold_fixed_name
#include "sys/units.hpp"    // for write_line

namespace pelmo::mapprune {
namespace {

constexpr int screen = console_output_unit;
constexpr std::size_t map_name_length = 50;

const std::vector<std::string> help = {
    " Given the frequency map computed by MODELAVG and  ",
    " the value of a cut-off volume, removes low       ",
    " occupancy and loosely connected atoms and writes ",
    " a compact  - most probable - model onto the file ",
    " mapprune.pdb. The output volume is selected to    ",
    " be close to the cut-off volume (expected excluded",
    " volume of the particle). This value is either    ",
    " read from the input file (default file name is   ",
    " modelavg.pdb, see MODELAVG) or prompted            ",
    " interactively.                                   ",
    " The input file name can be specified from the    ",
    " command string by calling MAPPRUNE FILE.NAME      ",
    " Calling MAPPRUNE /b runs a batch mode where       ",
    " the file modelavg.pdb is read, and the cuf-off    ",
    " value is taken to be half the volume of this     ",
    " model. If one wishes to specify/change the cut-  ",
    " off volume, one MUST run MAPPRUNE interactively,  ",
    " i.e. start the program withot parameters!        ",
    " ----------------------------------------------   ",
};

}  // namespace

MappruneOptions parse_arguments(const std::vector<std::string>& words) {
  return mapavg::parse_map_arguments(words, map_name_length);
}

void run_mapprune(const MappruneOptions& options) {
  mapavg::write_filter_banner();
  if (options.help) {
    for (const std::string& line : help) write_line(screen, line);
    return;
  }
  mapavg::FilterSettings settings;
  // The core keeps its name for the user and the next program: held for the run.
  const HeldName held = hold_fixed_name(settings.output_file, "mapprune");
  settings.interactive = options.interactive;
  settings.map_file = mapavg::map_to_read(options, map_name_length);
  mapavg::mapfilter(settings);
}

}  // namespace pelmo::mapprune
