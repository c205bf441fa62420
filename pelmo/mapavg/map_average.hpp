// The averaging of superimposed models into one occupancy map (mapaverage): the models' atoms
// read from a list, a bead lattice over their box, each knot's occupancy, the largest connected
// part of the occupied knots kept and the knots written, most occupied first, as a map file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bead_lattice.hpp"  // for Box

namespace pelmo::mapavg {

inline constexpr std::size_t most_list_models = 50;
inline constexpr std::size_t list_name_columns = 39;  // a comment may follow from column 40

// The model names of a list file: the first 39 columns of each line, trimmed, up to 50 lines;
// a blank line ends the list. A missing file is a fatal stop (its name shown in a field of
// name_field characters).
std::vector<std::string> read_list_names(const std::string& list_file,
                                         std::size_t name_field = 50);

// The atoms of all models of a list in reading order, and the excluded volumes they carried.
struct ModelAtoms {
  std::vector<double> xyz;  // 3 per atom, Å
  double excluded_sum = 0;
  int excluded_count = 0;
};
// What happens to the models after the atom table is full.
enum class FullTable {
  warn_each_model,  // every later model warns again and adds nothing (modelavg)
  end_list,         // the list ends there (the clustering program's averaging)
};
// Reads the models (CA atoms only when asked) into one table of at most capacity atoms; each
// from the file model_file gives for its name, when given.
ModelAtoms read_model_atoms(const std::vector<std::string>& names, bool ca_only,
                            std::size_t capacity, FullTable full = FullTable::warn_each_model,
                            const std::function<std::string(const std::string&)>& model_file = {});

// The smallest box around the atoms.
Box box_of(const std::vector<double>& xyz);

// The packing radius that puts N beads at 0.74 of the box volume, to the nearest 0.25 Å.
double packing_radius(double box_volume, int beads);

// Sets to zero the occupancy of every knot outside the largest connected part of the occupied
// knots (neighbours closer than 2.53 r; the lower component number among equal sizes).
void keep_largest_component(const std::vector<double>& knot_xyz, double r,
                            std::vector<double>& occupancy);

// The settings of modelavg; the clustering program averages a cluster with the
// cluster_settings below.
struct AverageSettings {
  std::string list_file = "modelalign.log";
  std::string map_file = "modelavg.pdb";
  bool interactive = false;
  std::size_t atom_capacity = 50000;
  int knot_capacity = 50000;
  FullTable full_table = FullTable::warn_each_model;
  std::size_t list_name_field = 50;  // the list name's field in the missing-file message
  // Where a listed model is read from; without it, from its name. Messages name the model by
  // its listed name either way.
  std::function<std::string(const std::string&)> model_file;
};
// One cluster's averaging: the caller's files, no question, 150 000 atoms and knots, the list
// ended by a full atom table, the list name in a 78-character field.
AverageSettings cluster_average_settings(const std::string& list_file, const std::string& map_file);

// The banner of modelavg (also shown before a cluster is averaged).
void write_average_banner();

// The whole averaging: questions in interactive mode, reading, lattice, occupancy, filter,
// order and the map file. Fatal stops: a missing file, no atoms, a lattice that cannot be
// built in batch mode (" Too many atoms").
void mapaverage(const AverageSettings& settings);

}  // namespace pelmo::mapavg
