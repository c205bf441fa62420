// The run of modelseed: command line and questions, the map, the volumes, the core and
// "modelseed.pdb".
#include "modelseed.hpp"

#include <algorithm>
#include <fstream>

#include "program_frame.hpp"    // for ask_file_name, require_name_field
#include "map_filter.hpp"       // for leading_core, bead_neighbours
#include "neighbour_table.hpp"  // for leading_table
#include "sys/captions.hpp"                 // for outinum, outdnum, outcstr
#include "sys/clock.hpp"                    // for fdate
#include "sys/dialogue.hpp"                 // for askdnum, askinum
#include "sys/failure.hpp"                  // for fail
#include "sys/held_name.hpp"                // for HeldName, hold_fixed_name
#include "sys/format.hpp"                   // for format_text
#include "sys/number_text.hpp"              // for r02c2r1
#include "sys/units.hpp"                    // for write_line, open_unit

namespace pelmo::modelseed {
namespace {

constexpr int screen = console_output_unit;
constexpr int seed_unit = 34;
const std::string seed_file = "modelseed.pdb";
// 2.53 held in single precision, as the coordination radius always was.
constexpr double coordination_factor = static_cast<double>(2.53f);
const std::string rule = "    - - - - - - - - - - - - - - - - - - - - -";

const std::vector<std::string> banner = {
    "",
    " ***   Generates an input file for BEADSHAPE from MODELAVG  ***",
    " ***   Command line switches:                           ***",
    " ***       /h for help                                  ***",
    " ***       /b for batch mode (input from modelavg.pdb)   ***",
    " ***   Version              ---  V. 1.0                 ***",
    " ***   Last revised         ---  18/06/2004 12:30       ***",
    "",
};

const std::vector<std::string> help = {
    " Given the frequency map computed by MODELAVG and ",
    " the value of a cut-off volume, generates a       ",
    " modification of the MODELAVG model with a fixed  ",
    " core for further use in BEADSHAPE as initial     ",
    " approximation.                                   ",
    " Core indices of high occupancy atoms with fair   ",
    " number of contacts are set to 1 so their phases  ",
    " will not change in BEADSHAPE run.",
    " The model is written onto the file modelseed.pdb.",
    " The core volume is selected to be close to the   ",
    " cut-off volume (half of the expected excluded    ",
    " volume of the particle). This value is either    ",
    " read from the input file (default file name is   ",
    " modelavg.pdb, see MODELAVG) or prompted          ",
    " interactively.                                   ",
    " The input file name can be specified from the    ",
    " command string by calling MODELSEED FILE.NAME    ",
    " Calling MODELSEED /b runs a batch mode where     ",
    " the file modelavg.pdb is read. Without the       ",
    " expected particle volume in the input file, the  ",
    " cut-off volume is a quarter of the volume of the ",
    " model. To specify or change the cut-off volume,  ",
    " run MODELSEED interactively, i.e. start the      ",
    " program without parameters.                      ",
};

// Scans from the top and lets the first line that starts with the caption decide. A file that
// cannot be opened gives no lines, so it ends in the same 0 as a file without the caption;
// run_modelseed takes 0 as "not found".
double average_excluded_in(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    // With position 0 as its limit, rfind tests only the start of the line, so the caption further
    // along a line does not count.
    if (line.rfind(" Average excluded", 0) != 0) continue;
    // A line shorter than 59 characters would make substr throw; padded to 80, it always has
    // columns 60 to 69, blank if need be.
    line.resize(80, ' ');
    int status = 0;
    return r02c2r1(line.substr(59, 10), status);
  }
  return 0;
}

// Cuts as well as pads: a text longer than the field loses its end, so the columns after it stay
// in place.
std::string field(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

}  // namespace

ModelseedOptions parse_arguments(const std::vector<std::string>& words) {
  return mapavg::parse_map_arguments(words, map_name_length);
}

// Finds the core by trial: starting from ncut, k grows by one until the largest group that
// leading_core reports reaches ncut. Returns one flag per bead, in the order of beads, 1 for a
// fixed core bead and 0 for a free one. last_trial receives the k at which the search stopped,
// which is not the number of flags set.
std::vector<int> core_flags(const std::vector<mapavg::Bead>& beads, double r, int t, int ncut,
                            int& last_trial) {
  std::vector<int> flags(beads.size(), 0);
  last_trial = ncut;
  // A target above the number of beads can't be met: no bead is fixed, and last_trial keeps ncut
  // itself, here larger than the model.
  if (ncut > static_cast<int>(beads.size())) return flags;
  // The contacts of the whole model are worked out once; each trial below only cuts this table
  // down to its k.
  const NeighbourTable all = mapavg::bead_neighbours(beads, coordination_factor * r);
  std::vector<int> core;
  // A negative target starts at k = 0, since k is converted to an unsigned size. If no trial
  // reaches ncut, the loop ends after k = beads.size() and the core of that last trial is used.
  for (int k = std::max(ncut, 0); k <= static_cast<int>(beads.size()); ++k) {
    int largest = 0;
    core = mapavg::leading_core(beads, mapavg::leading_table(all, static_cast<std::size_t>(k)), t,
                                largest);
    last_trial = k;
    if (largest >= ncut) break;
  }
  // A core bead keeps a slot above 1: a well-connected bead whose own slot is 1 stays free.
  for (int i : core)
    if (beads[static_cast<std::size_t>(i)].phase > 1) flags[static_cast<std::size_t>(i)] = 1;
  return flags;
}

void run_modelseed(const ModelseedOptions& options) {
  for (const std::string& line : banner) write_line(screen, line);
  std::string start(24, ' ');
  // Taken at the start, so the stamp in the seed's header is the time the run began, not the time
  // of writing.
  fdate(start);
  if (options.help) {
    for (const std::string& line : help) write_line(screen, field(line, 50));
    write_line(screen, std::string(50, '-'));
    return;
  }
  // The seed keeps its name for the next program: held for the run.
  const HeldName held = hold_fixed_name(seed_file, "modelseed");
  const std::string map_file =
      mapavg::map_to_read(options, map_name_length);
  const mapavg::BeadMap map = mapavg::read_bead_map(map_file, 50000);
  const std::vector<mapavg::Bead>& beads = map.beads;
  const int n = static_cast<int>(beads.size());
  outinum(screen, "Number of atoms read", n);
  write_line(screen, format_text("( A, 3F9.4)", {" DAM center    :  ", map.centre[0],
                                                 map.centre[1], map.centre[2]}));
  outdnum(screen, "Maximum radius", map.max_radius);
  // The highest slot number among the flags in use, not a count of different ones: beads with
  // flags 1 and 3 give 3. It is shown on the screen and used nowhere else.
  int phases = 0;
  for (const mapavg::Bead& b : beads)
    for (int f = 0; f < b.flag_count; ++f)
      phases = std::max(phases, b.flags[static_cast<std::size_t>(f)]);
  outinum(screen, "Number of phases ", phases);
  // A map without a radius gives 0 here, which leads to the question below, in batch mode too.
  double r = map.radius.value_or(0.0);
  if (r > 0) {
    outdnum(screen, "Atomic radius", r);
  } else {
    while (r <= 0) askdnum("Atomic radius", r);  // a radius of 0 would leave no core size
  }
  const double v = mapavg::bead_excluded_volume(r);
  outdnum(screen, "Excluded volume per atom", v);
  const double average_excluded = average_excluded_in(map_file);
  // The base is halved again for the cut-off. A recorded average of 3000 gives a cut-off of 1500;
  // without one, 400 atoms of volume 10 give a base of 2000 and a cut-off of 1000, a quarter of
  // the model. average_excluded itself stays 0 then, and the seed's header shows that 0.
  double base = average_excluded;
  if (average_excluded != 0) {
    outdnum(screen, "Average excluded volume read", average_excluded);
  } else {
    write_line(screen, " Average excluded volume not found ");
    base = 0.5 * n * v;
  }
  double cut_off = 0.5 * base;
  // The derived value stands in batch mode; the question has to come before ncut, which is
  // computed from the answer.
  if (options.interactive) askdnum("Enter cut-off volume", cut_off);
  const int ncut = target_core_size(cut_off, v);
  const double rc = coordination_factor * r;
  // The default threshold lies two above the smallest contact number: a smallest of 4 gives 6. The
  // neighbours use the same radius rc as core_flags, so the threshold and the core search count
  // contacts alike.
  int t = mapavg::report_contact_range(mapavg::bead_neighbours(beads, rc)).smallest + 2;
  if (options.interactive) askinum("Contact threshold to discard", t);
  int last_trial = ncut;
  const std::vector<int> flags = core_flags(beads, r, t, ncut, last_trial);

  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  // Opened with replace only after the map is read and the core found, so a stop before this point
  // has not overwritten an earlier seed here.
  if (open_unit(seed_unit, seed_file, spec) != 0) fail(" --E- Cannot write ", seed_file);
  write_line(seed_unit, field("  ---  Created by MODELSEED", 29) + start + " ---");
  outcstr(seed_unit, "Initial DAM name ", field(map_file, map_name_length));
  write_line(seed_unit, rule);
  outinum(seed_unit, "Total number of atoms      ", n);
  outdnum(seed_unit, "Atomic radius              ", r);
  outdnum(seed_unit, "Excluded volume per atom   ", v);
  write_line(seed_unit, rule);
  outdnum(seed_unit, "Average excluded volume    ", average_excluded);
  // The k of the last trial in core_flags; fewer beads than this may carry the core flag.
  outinum(seed_unit, "Reduced number of atoms    ", last_trial);
  outdnum(seed_unit, "Radius of the coordination sphere ", rc);
  outdnum(seed_unit, "Cut-off volume               ", cut_off);
  outinum(seed_unit, "Contact threshold to discard ", t);
  write_line(seed_unit, rule);
  // Every bead of the map is written, core or not, numbered from 1. The flag goes out in the
  // contact field of a copy, so the map's own beads keep their contact values.
  for (int i = 0; i < n; ++i) {
    mapavg::Bead bead = beads[static_cast<std::size_t>(i)];
    bead.contact = flags[static_cast<std::size_t>(i)];
    write_line(seed_unit, mapavg::bead_record(i + 1, bead));
  }
  // The same totals go to the screen and to the end of the seed, so the unit is closed only after
  // this loop.
  for (int unit : {screen, seed_unit}) {
    outinum(unit, " Number of atoms written ", n);
    outdnum(unit, " Excluded volume ", n * v);
  }
  close_unit(seed_unit);
}

}  // namespace pelmo::modelseed
