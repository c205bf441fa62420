// The component curves of formgen and their master grid: each component file becomes a curve
// (s in 1/Å against intensity) by its type (a PDB model computed by modelscat, a curve file's
// first two columns, a distance-distribution file's I REG column read by read_pdis), and every
// curve is then copied or rebinned onto the one master grid of the form-factor file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmo::formgen {

// The component list's size, the points a curve or grid file gives, the unit of the reads.
inline constexpr int max_components = 50;
inline constexpr int max_curve_points = 5000;
inline constexpr int curve_unit = 40;

// Statuses of read_pdis.
inline constexpr int pdis_table_read = 0;
inline constexpr int pdis_read_failed = 1;

// The kind of file a component name stands for, by its last three characters.
enum class ComponentType { model, curve, distance_distribution, none };

// "pdb"/"PDB"/"ent"/"ENT" a model, "dat"/"DAT"/"int"/"INT"/"txt"/"TXT" a curve, "out"/"OUT" a
// distance-distribution file (trailing blanks removed, no other mixture of cases); else none.
ComponentType component_type(std::string_view name);

// The factor of an angular unit code onto 1/Å: 1 → 1, 2 → 0.1 (single precision), 3 → 2π,
// 4 → 0.2π; any other code keeps the previous factor.
double unit_factor(int code, double previous);

// The settings the component steps read and change (smax, the factors).
struct CurveSettings {
  bool interactive = false;
  double smin = 0.0, smax = 0.5;  // 1/Å
  bool smax_given = false;        // /SMAX: curve files may no longer lower smax
  int ns = 201, lmmax = 15;
  int curve_unit_code = 1, pdis_unit_code = 1;
  double curve_factor = 1.0, pdis_factor = 1.0;
};

// One component: its name as given, its own curve and its intensities on the master grid.
struct Component {
  std::string name;
  std::vector<double> s, intensity;  // 1/Å
  std::vector<double> on_grid;
};

// The common s grid (1/Å) and whether a model set it.
struct MasterGrid {
  std::vector<double> s;
  bool set_by_model = false;
};

// Reads the curve table of a pdis result file: Rg from the first line holding "Rg :", then the
// rows after the "S          J EXP       ERROR       J REG" heading (and one line more) while
// characters 3-4 are "0."; each row's I REG (its second value on a two-value row). Unit 5 is
// standard input, neither opened nor closed. Status 0 when the table ended, 1 on any failure
// (no file, no Rg line or heading, the file ending inside the table).
void read_pdis(int unit, const std::string& name, std::vector<double>& s,
               std::vector<double>& intensity, int& n, double& rg, int& status);

// Makes component `number` (from 1, of `count`) from its file, asking the model parameters or
// the angular unit in interactive mode; lowers smax to the curve's end unless /SMAX was given
// and moves the master grid unless a model already set it. A pdis file that cannot be read
// stops the run with "Error reading PDIS file, iErr= ".
void make_component_curve(int number, int count, Component& component, CurveSettings& settings,
                          MasterGrid& grid);

// Replaces the master grid by the first column of the grid file, scaled by the curve-file
// unit code; an unreadable file leaves an empty grid.
void read_grid_file(const std::string& name, const CurveSettings& settings, MasterGrid& grid);

// Puts every component on the master grid: a copy when its own s axis has the grid's length
// and ends, otherwise rebinned with zero errors. A grid whose extension needs more than the
// rebinning's 2048 bins stops the run with its message.
void place_on_master_grid(std::vector<Component>& components, const MasterGrid& grid);

}  // namespace pelmo::formgen
