// The filtering of an occupancy map to a compact core (mapfilter): the most occupied beads,
// well connected, whose volume is close to a cut-off volume (normally the average excluded
// volume of the averaged models), grown in file order until one component reaches the target
// and checked to stay near the centre of the occupied beads.
#pragma once

#include <string>
#include <vector>

#include "map_reader.hpp"                   // for Bead
#include "sasdata/dummy_atom_contacts.hpp"  // for NeighbourTable

namespace pelmo::mapavg {

// Excluded volume per bead of radius r: r³ · 5.660527230815401 (a sphere over 0.74).
double bead_excluded_volume(double r);

// The target core size for a cut-off volume (Å³) and the excluded volume per bead:
// int(cut_off / bead_volume + 1), held within the int range (the largest for a NaN ratio, so
// that such a core lies beyond every map).
int target_core_size(double cut_off, double bead_volume);

// The beads among the first n with more than t neighbours in `table`, the neighbour table of
// those n beads (leading_table), that lie in the largest connected component of those that
// take part (the flag at their working phase is 1: their own phase when well connected, else
// phase 1); largest_size is that component's size.
std::vector<int> leading_core(const std::vector<Bead>& beads, const NeighbourTable& table, int t,
                              int& largest_size);

// The neighbour table of all beads of a map within the distance (neighbour_table).
NeighbourTable bead_neighbours(const std::vector<Bead>& beads, double distance);

// The least neighbour count of a table (at most 20) and the largest, also shown on the console
// as "Minimum number of contacts" and "Maximum number of contacts".
struct ContactRange {
  int smallest = max_neighbours;
  int largest = 0;
};
ContactRange report_contact_range(const NeighbourTable& table);

// The outcome of the core search.
struct Core {
  std::vector<int> selected;  // bead indices in file order
  int reduced_count = 0;      // N, the beads the growth reached
  double cut_off = 0;         // the final V, Å³
  int threshold = 0;          // the final t
  bool whole_map = false;     // the target lay beyond the map: every bead kept
};

// Searches the core for the cut-off volume and contact threshold (see the file comment);
// smallest_contacts is the least neighbour count of the whole map.
Core select_core(const std::vector<Bead>& beads, double r, double cut_off, int threshold,
                 int smallest_contacts);

// The settings of mapprune; the clustering program filters a cluster map with
// cluster_filter_settings below.
struct FilterSettings {
  std::string map_file = "modelavg.pdb";
  std::string output_file = "mapprune.pdb";
  bool interactive = false;
  bool ask_missing_radius = true;  // false: a map without a radius is left unfiltered
  std::size_t map_name_field = 50;  // the map name's field in the missing-file message
};
// One cluster map's filtering: the caller's files, no question, and nothing written for a map
// without a bead radius; the map name in a 78-character field.
FilterSettings cluster_filter_settings(const std::string& map_file, const std::string& output_file);

// The banner of mapprune (also shown before a cluster map is filtered).
void write_filter_banner();

// The whole filtering: reading, questions, core and the output file. Returns false when
// nothing was written (a map without radius when the radius is not asked).
bool mapfilter(const FilterSettings& settings);

}  // namespace pelmo::mapavg
