// The core search of mapfilter and its output file. The neighbour lists of each growth step
// are those of the first N beads alone (cut from the lists of the whole map), so counts and
// components are those of that set.
#include "map_filter.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "neighbour_table.hpp"             // for neighbour_table, leading_table
#include "program_frame.hpp"               // for write_framed_banner
#include "sasdata/dummy_atom_contacts.hpp"  // for damgra
#include "sasdata/dummy_atom_model.hpp"     // for DummyAtomModel
#include "sys/captions.hpp"                // for outinum, outdnum, outcstr
#include "sys/clock.hpp"                   // for fdate
#include "sys/dialogue.hpp"                // for askdnum, askinum
#include "sys/failure.hpp"                 // for fail
#include "sys/format.hpp"                  // for format_text
#include "sys/number_text.hpp"             // for r02c2r1
#include "sys/units.hpp"                   // for write_line, open_unit

namespace pelmo::mapavg {
namespace {

// Turns an occupancy map into a smaller bead file by trying ever looser conditions until the
// chosen beads sit near the centre of the occupied ones. mapfilter reads the map, settles bead
// radius, cut-off volume and contact threshold, and hands them to select_core. That turns the
// volume into a bead count, lets leading_core pick a component from a growing prefix of the beads,
// and relaxes first the threshold, then the volume. Bead indices are shared throughout: index i
// means the same bead in the map, the neighbour table and the selection, so the map's order must
// not change on the way.
constexpr int screen = console_output_unit;
constexpr int core_unit = 33;
constexpr double coordination_factor = 2.53;  // the twelve touching beads, not the next shell
const std::string rule = "   - - - - - - - - - - - - - - - - - - - - -";

}  // namespace

// Truncating after adding 1 gives the first whole count whose volume exceeds the cut-off. With r =
// 2 a bead takes about 45.28, so a cut-off of 1000 gives 22.08 + 1, hence 23 beads.
int target_core_size(double cut_off, double bead_volume) {
  // The volumes come from the map file: a ratio out of the int range must not be converted.
  const double target = cut_off / bead_volume + 1;
  // Written as a negated "less than" so that NaN, for which every comparison is false, also takes
  // this branch.
  if (!(target < static_cast<double>(std::numeric_limits<int>::max())))
    return std::numeric_limits<int>::max();
  if (target < static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(target);
}

NeighbourTable bead_neighbours(const std::vector<Bead>& beads, double distance) {
  std::vector<double> xyz;
  xyz.reserve(3 * beads.size());
  for (const Bead& b : beads) xyz.insert(xyz.end(), b.xyz.begin(), b.xyz.end());
  return neighbour_table(xyz, beads.size(), distance);
}

std::vector<int> leading_core(const std::vector<Bead>& beads, const NeighbourTable& table, int t,
                              int& largest_size) {
  const std::size_t n = table.count.size();
  DummyAtomModel model;
  model.resize(static_cast<int>(n));
  // Each bead gets the same two-entry row; only `current` tells them apart, 2 for a bead that
  // takes part and 1 for one that does not.
  for (std::size_t i = 0; i < n; ++i) {
    // The working phase: the bead's own when it is well connected, else 1; it takes part when
    // its flag for that phase is 1.
    const int phase = table.count[i] > t ? beads[i].phase : 1;
    // The range test must come first: phase - 1 indexes the flags, and a phase of 0 or one beyond
    // flag_count has no flag to read.
    const bool part = phase >= 1 && phase <= beads[i].flag_count &&
                      beads[i].flags[static_cast<std::size_t>(phase - 1)] == 1;
    model.phases[i] = {0, 1, 0, 0, 0};
    model.allowed[i] = 2;
    model.current[i] = part ? 2 : 1;
  }
  std::vector<int> label;
  double fragmentation = 0;
  const int components = damgra(static_cast<int>(n), table, model, 1, label, fragmentation);
  // Slot 0 collects the beads with label 0 and is passed over in the search for the largest, which
  // starts at 1.
  std::vector<int> size(static_cast<std::size_t>(std::max(components, 0)) + 1, 0);
  for (int l : label) ++size[static_cast<std::size_t>(l)];
  std::size_t chosen = 0;
  largest_size = 0;
  for (std::size_t c = 1; c < size.size(); ++c) {
    // The strict comparison keeps the lower number among equals: sizes 4, 7, 7 choose component 2.
    if (size[c] > largest_size) {
      largest_size = size[c];
      chosen = c;
    }
  }
  // Poorly connected beads can join the component through phase 1 and count in largest_size, but
  // they are dropped here, so the selection may be smaller than largest_size.
  std::vector<int> selected;
  for (std::size_t i = 0; i < n; ++i)
    if (chosen > 0 && static_cast<std::size_t>(label[i]) == chosen && table.count[i] > t)
      selected.push_back(static_cast<int>(i));
  return selected;
}

// An empty table leaves the starting values, max_neighbours and 0, in the result.
ContactRange report_contact_range(const NeighbourTable& table) {
  ContactRange range;
  for (int c : table.count) {
    range.smallest = std::min(range.smallest, c);
    range.largest = std::max(range.largest, c);
  }
  outinum(screen, "Minimum number of contacts", range.smallest);
  outinum(screen, "Maximum number of contacts", range.largest);
  return range;
}

double bead_excluded_volume(double r) { return r * r * r * 5.660527230815401; }

Core select_core(const std::vector<Bead>& beads, double r, double cut_off, int threshold,
                 int smallest_contacts) {
  const double vb = bead_excluded_volume(r);
  const std::size_t total = beads.size();
  const double whole = static_cast<double>(total) * vb;
  // Centre and spread of the occupied beads.
  std::array<double, 3> c0{};
  int m = 0;
  for (const Bead& b : beads) {
    if (b.occupancy <= 0) continue;
    ++m;
    for (int k = 0; k < 3; ++k) c0[k] += b.xyz[k];
  }
  // The divisor of at least 1 avoids 0/0 when no bead is occupied; centre and spread are then
  // zero.
  for (double& c : c0) c /= std::max(m, 1);
  double s = 0;
  for (const Bead& b : beads) {
    if (b.occupancy <= 0) continue;
    for (int k = 0; k < 3; ++k) s += (b.xyz[k] - c0[k]) * (b.xyz[k] - c0[k]);
  }
  // A fifth of the root mean square distance from the centre: a spread of 20 Å allows a shift of 4
  // Å.
  const double allowed_shift = 0.2 * std::sqrt(s / std::max(m, 1));
  // The neighbours of the whole map once; every growth step takes the lists of its first N
  // beads from them (the lists nbrcount would build over those beads).
  const NeighbourTable all = bead_neighbours(beads, coordination_factor * r);
  const auto grown_selection = [&](std::size_t n, int t, int& largest) {
    return leading_core(beads, leading_table(all, n), t, largest);
  };
  Core core{{}, 0, cut_off, threshold, false};
  for (;;) {
    const int target = target_core_size(core.cut_off, vb);
    // A negative target wraps to a huge unsigned number here and so also ends in the whole map.
    if (static_cast<std::size_t>(target) > total) break;  // beyond the map: the whole map
    std::size_t n = static_cast<std::size_t>(target);
    int largest = 0;
    // Growth adds one bead at a time and is judged by the component's size, not by how many beads
    // are selected. If the map runs out first, the last selection still goes to the centre test.
    std::vector<int> selected = grown_selection(n, core.threshold, largest);
    while (largest < target && n < total) selected = grown_selection(++n, core.threshold, largest);
    std::array<double, 3> c1{};
    for (int i : selected)
      for (int k = 0; k < 3; ++k) c1[k] += beads[static_cast<std::size_t>(i)].xyz[k];
    double shift2 = 0;
    for (int k = 0; k < 3; ++k) {
      c1[k] /= std::max<std::size_t>(selected.size(), 1);
      shift2 += (c1[k] - c0[k]) * (c1[k] - c0[k]);
    }
    if (std::sqrt(shift2) <= allowed_shift) {
      core.selected = std::move(selected);
      core.reduced_count = static_cast<int>(n);
      return core;
    }
    // The same volume is tried again with beads of one neighbour fewer admitted, growth restarting
    // from the target; the volume changes only after threshold 0 has failed.
    if (core.threshold > 0) {
      --core.threshold;
      continue;
    }
    // At the full volume the target is normally total + 1 and the loop ends above; this catches a
    // quotient that rounding left just below total.
    if (core.cut_off >= whole) break;  // every threshold failed at the whole map
    // Steps of 5 per cent, rounded to single precision and capped at the whole map: 1000, 1050,
    // 1102.5 and so on.
    core.cut_off = std::min(static_cast<double>(static_cast<float>(core.cut_off * 1.05)), whole);
    // Restarts from the map's own default, not from the threshold the caller passed in.
    core.threshold = smallest_contacts + 2;
  }
  // cut_off and threshold keep the last values tried, and these are what the output file reports.
  write_line(screen, " --W- No compact core below the whole map: all atoms are written");
  core.whole_map = true;
  core.reduced_count = static_cast<int>(total);
  core.selected.resize(total);
  for (std::size_t i = 0; i < total; ++i) core.selected[i] = static_cast<int>(i);
  return core;
}

FilterSettings cluster_filter_settings(const std::string& map_file, const std::string& output_file) {
  FilterSettings settings;
  settings.map_file = map_file;
  settings.output_file = output_file;
  settings.interactive = false;
  settings.ask_missing_radius = false;
  settings.map_name_field = 78;
  return settings;
}

void write_filter_banner() {
  static const std::vector<std::string> texts = {
      "Filters a probability map from MODELAVG",
      "Command line switches:",
      "    /h for help",
      "    /b for batch mode (input from modelavg.pdb)",
      "Version              ---  V. 4.1",
      "Last revised         ---  24/07/2007 16:30",
  };
  write_framed_banner(texts);
}

bool mapfilter(const FilterSettings& settings) {
  const BeadMap map = read_bead_map(settings.map_file, 50000, settings.map_name_field);
  const std::vector<Bead>& beads = map.beads;
  outinum(screen, "Number of atoms read", static_cast<int>(beads.size()));
  write_line(screen, format_text("(A, 3F9.4)", {" DAM center    : ", map.centre[0], map.centre[1],
                                                map.centre[2]}));
  outdnum(screen, "Maximum radius", map.max_radius);
  // Taken as the highest flag value found on any bead, not as a count of distinct ones.
  int phases = 0;
  for (const Bead& b : beads)
    for (int f = 0; f < b.flag_count; ++f) phases = std::max(phases, b.flags[static_cast<std::size_t>(f)]);
  outinum(screen, "Number of phases", phases);
  double r = map.radius.value_or(0.0);
  if (map.radius) {
    outdnum(screen, "Atomic radius", r);
  } else if (!settings.ask_missing_radius) {
    // Returns before the output is opened, so an existing file of that name stays untouched.
    return false;
  } else {
    while (r <= 0) askdnum("Atomic radius", r);
  }
  const double vb = bead_excluded_volume(r);
  outdnum(screen, "Excluded volume per atom", vb);
  double average_excluded = 0;
  {
    std::ifstream file(settings.map_file);
    std::string line;
    while (std::getline(file, line)) {
      if (line.rfind(" Average excluded", 0) != 0) continue;
      // Padding to 80 characters keeps the substr below within range on a short line; the number
      // is taken from columns 60 to 69 of the first matching line.
      line.resize(80, ' ');
      int status = 0;
      average_excluded = r02c2r1(line.substr(59, 10), status);
      break;
    }
  }
  double cut_off = average_excluded;
  if (average_excluded == 0) {
    write_line(screen, " Average excluded volume not found");
    // Half the map's volume stands in: 1000 beads give 500 bead volumes, a target of about 501.
    cut_off = static_cast<double>(beads.size()) * 0.5 * vb;
  } else {
    outdnum(screen, "Average excluded volume read", average_excluded);
  }
  if (settings.interactive) askdnum("Enter cut-off volume ", cut_off);
  const ContactRange contacts =
      report_contact_range(bead_neighbours(beads, coordination_factor * r));
  // With a least count of 1 the threshold is 3, so only beads with at least 4 neighbours can be
  // selected.
  int threshold = contacts.smallest + 2;
  if (settings.interactive) askinum("Contact threshold to discard", threshold);
  const Core core = select_core(beads, r, cut_off, threshold, contacts.smallest);

  // Opened only after the search is done, since opening replaces the earlier file.
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  if (open_unit(core_unit, settings.output_file, spec) != 0)
    fail(" --E- Cannot write ", settings.output_file);
  std::string date(24, ' ');
  fdate(date);
  write_line(core_unit, "  ---  Created by MAPPRUNE    " + date + " ---");
  outcstr(core_unit, "Initial DAM name", settings.map_file);
  write_line(core_unit, rule);
  outinum(core_unit, "Total number of atoms", static_cast<int>(beads.size()));
  outdnum(core_unit, "Atomic radius", r);
  outdnum(core_unit, "Excluded volume per atom", vb);
  write_line(core_unit, rule);
  // The value as read, 0 when the map had none; the cut-off written below is the one the search
  // ended with.
  outdnum(core_unit, "Average excluded volume", average_excluded);
  outinum(core_unit, "Reduced number of atoms", core.reduced_count);
  outdnum(core_unit, "Radius of the coordination sphere", coordination_factor * r);
  outdnum(core_unit, "Cut-off volume", core.cut_off);
  outinum(core_unit, "Contact threshold to discard", core.threshold);
  write_line(core_unit, rule);
  // Beads are renumbered from 1 in map order; their old serials are not kept.
  int serial = 0;
  for (int i : core.selected) write_line(core_unit, bead_record(++serial, beads[static_cast<std::size_t>(i)]));
  const double volume = static_cast<double>(core.selected.size()) * vb;
  for (int unit : {screen, core_unit}) {
    outinum(unit, " Number of atoms written ", static_cast<int>(core.selected.size()));
    outdnum(unit, " Excluded volume ", volume);
  }
  close_unit(core_unit);
  return true;
}

}  // namespace pelmo::mapavg
