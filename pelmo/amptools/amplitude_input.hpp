// Amplitude files as the amplitude tools read them: the set with its title, order, grid and
// the program's point capacity (101 or 256 points, orders up to 20), the order cut for the
// cross terms, the report lines, the grid checks, and the PDB model the title names.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet
#include "sasdata/pdb_io.hpp"             // for AtomList

namespace pelmo::amptools {

// Largest order the tools hold, the cut for cross terms, and the two point capacities.
inline constexpr int max_tool_order = 20;
inline constexpr int cross_term_order_limit = 14;
inline constexpr int short_point_capacity = 101;  // pairamp, homoamp, symamp
inline constexpr int long_point_capacity = 256;   // clusterfit

// One amplitude file as read: the order and point count after the loader's reductions.
struct AmplitudeInput {
  std::string file;
  std::string title;  // the whole title, trailing blanks removed
  int order = 0;
  int points = 0;
  std::vector<double> s;
  AmplitudeSet a;
};

// Reads the file with the loader (room for order 20 and 256 points, at most point_capacity
// points kept); returns the loader's status (0, or negative after its message), or −2 for a
// set of fewer than 2 points.
int read_amplitudes(const std::string& file, int point_capacity, AmplitudeInput& input);
// The working order of a set for cross terms: an order of 15 or more becomes 14 after the
// line " <WORD> --W- <name> reduced to compute cross term".
int cross_term_order(int order, std::string_view word, std::string_view order_name);
// Prints "Maximum order of harmonics " and "Number of points in partial ampliudes".
void print_amplitude_report(int order, int points);
// The radius of gyration of a subunit's own intensity (`intsum` over all its orders) by the
// Guinier estimate with errors 0.01·I, printed as "Radius of gyration of the subunit".
double report_subunit_rg(const AmplitudeInput& subunit);
// True when two sets have the same point count and the same first and last s.
bool same_grid_ends(const AmplitudeInput& a, const AmplitudeInput& b);
// True when two sets have the same point count and every s value equal.
bool same_grid(const AmplitudeInput& a, const AmplitudeInput& b);
// The PDB model named by an amplitude title: the whole title, the extension after the last
// "." of its file-name part (after the last "/" or "\") replaced by "pdb", or ".pdb" appended
// when it has none.
std::string pdb_file_of_title(std::string_view title);
// Largest number of atoms a subunit's model may hold.
inline constexpr int max_model_atoms = 50000;
// How reading the model named by a title ended.
enum class ModelRead { done, cannot_open, too_many_atoms };
// Reads the PDB model the title names (every record, at most 50000 atoms, with its labels) and
// moves its atoms to be relative to their centre, which `centre` receives. The reader's own
// stops (an unreadable record, no atom) end the run.
ModelRead read_title_model(std::string_view title, AtomList& atoms, std::array<double, 3>& centre);
// Turns a subunit by the Euler angles (radians) about the origin of its atoms (their centre):
// the atoms, and the amplitudes of orders 0..order.
void turn_subunit(double alpha, double beta, double gamma, int order, AtomList& atoms,
                  AmplitudeInput& amplitudes);
// A usage mask of ones for every packed index (orders up to 20).
std::vector<int> full_mask();

}  // namespace pelmo::amptools
