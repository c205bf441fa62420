// The run of mapprune: banner, command line, the map question and the filtering.
#include "mapprune.hpp"

#include "map_filter.hpp"         // for mapfilter
#include "sys/failure.hpp"        // for fail
#include "sys/file_question.hpp"  // for i05efnd
#include "sys/units.hpp"          // for write_line

namespace pelmo::mapprune {
namespace {

constexpr int screen = console_output_unit;
constexpr std::size_t map_name_length = 50;

const std::vector<std::string> banner_texts = {
    "Filters a probability map from MODELAVG",
    "Command line switches:",
    "    /h for help",
    "    /b for batch mode (input from modelavg.pdb)",
    "Version              ---  V. 4.1",
    "Last revised         ---  24/07/2007 16:30",
};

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

void require_field(const std::string& name) {
  if (name.size() > map_name_length)
    fail(" --E- Map file name is longer than 50 characters: ", name);
}

std::string ask_map_file(const std::string& default_name) {
  // A wider field than the name's, so that a longer answer is refused rather than cut.
  std::string spec = default_name;
  spec.resize(4 * map_name_length, ' ');
  int status = 0;
  i05efnd("DAM name to filter", spec, "", 0, status);
  std::string name = spec.substr(0, spec.find_last_not_of(' ') + 1);
  if (spec.find_first_not_of(' ') == std::string::npos) name.clear();
  require_field(name);
  return name.empty() ? default_name : name;
}

}  // namespace

MappruneOptions parse_arguments(const std::vector<std::string>& words) {
  MappruneOptions options;
  if (words.empty()) return options;
  options.interactive = false;
  const std::string key = words[0].substr(0, 2);
  if (key == "/h" || key == "/H") {
    options.help = true;
  } else if (key != "/b" && key != "/B") {
    require_field(words[0]);
    options.map_file = words[0];
  }
  return options;
}

void run_mapprune(const MappruneOptions& options) {
  write_line(screen, "");
  for (std::string text : banner_texts) {
    text.resize(std::max<std::size_t>(46, text.size()), ' ');
    write_line(screen, " ***   " + text + "   *** ");
  }
  write_line(screen, "");
  if (options.help) {
    for (const std::string& line : help) write_line(screen, line);
    return;
  }
  mapavg::FilterSettings settings;
  settings.interactive = options.interactive;
  settings.map_file = options.interactive ? ask_map_file(options.map_file) : options.map_file;
  mapavg::mapfilter(settings);
}

}  // namespace pelmo::mapprune
