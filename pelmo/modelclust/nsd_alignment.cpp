// The batch flow of stackfit13 for one pair, with the minimiser driven through its nineteen-
// argument entry under the iteration cap of the clustering program.
#include "nsd_alignment.hpp"

#include <cmath>
#include <vector>

#include "num/bounded_minimiser.hpp"  // for e04jaf
#include "num/machine_constants.hpp"  // for x02mdc1
#include "principal_axes.hpp"         // for orientpdb8's table, is_enantiomorph
#include "rigid_fit.hpp"              // for motion_bounds, reflected_copy, move_points
#include "rmsd_superposition.hpp"     // for model_base_name
#include "stackfit.hpp"               // for accepted_symmetry
#include "structures.hpp"             // for Structure, prepare_structure, write_moved_pdb
#include "sys/failure.hpp"            // for fail
#include "sys/units.hpp"              // for write_line

namespace pelmo::modelclust {
namespace {

using superpose::FitResult;
using superpose::Point;
using superpose::Structure;

void read_model(const std::string& file, int selection, Structure& structure, bool frame) {
  structure = Structure{};
  structure.file_name = file;
  const int mode = selection == 0 ? superpose::all_atoms_mode : superpose::backbone_mode;
  // A model past the capacity is cut to its first points without a message.
  if (superpose::load_pdb(file, mode, structure.set, superpose::point_capacity, false) !=
      superpose::points_read) {
    fail("Error reading file ", file);
  }
  superpose::prepare_structure(structure, frame);
}

// One minimisation from x = 0 through the driver with the clustering program's controls.
FitResult minimise(std::span<const Point> fixed, double fa2, std::span<const Point> working,
                   double fb2, const superpose::MotionBounds& bounds) {
  superpose::NsdEvaluator evaluate(fixed, fa2, fb2);
  std::vector<Point> moved(working.begin(), working.end());
  FitResult result;
  result.start_distance = evaluate(moved);
  const Funct1 funct1 = [&](int, std::span<const double> xc, double& fc) {
    ++result.evaluations;
    superpose::move_points(working, {xc[0], xc[1], xc[2], xc[3], xc[4], xc[5]}, moved);
    fc = evaluate(moved);
  };
  std::array<double, 6> lower = bounds.lower, upper = bounds.upper;
  std::array<double, 6> x{};
  std::array<int, 8> iw{};
  std::array<double, 87> w{};
  double f = result.start_distance;
  int ifail = 1, maxcal = 2760, nf = 0, niter = 0;
  double eta = 0.05, stepmx = 0.1, fest = 0.0;
  double eps = 0, tiny = 0, huge = 0, safe = 0;
  int digits = 0;
  x02mdc1(eps, tiny, huge, safe, digits);
  // Print interval 0: the alignment runs silent (the driver's monitor would print a progress
  // line at every iteration of every try).
  e04jaf(funct1, 6, 0, lower, upper, x, f, iw, 8, w, 87, ifail, 0, maxcal, nf, niter, eta,
         std::sqrt(eps), stepmx, fest, nsd_iteration_cap, nsd_relative_stall);
  result.final_distance = f;
  result.x = x;
  result.code = ifail;
  return result;
}

}  // namespace

double nsdalign(std::string_view template_file, std::string_view moving_file,
                std::string& symmetry, int selection, char enantiomorphs,
                const std::string& output) {
  const std::string template_name(template_file.substr(0, 40)), moving_name(moving_file.substr(0, 40));
  symmetry = stackfit::accepted_symmetry(symmetry);
  const superpose::SymmetryClass symmetry_class = superpose::symmetry_class(symmetry);
  const bool frame = symmetry_class != superpose::SymmetryClass::about_z;
  Structure fixed, moving;
  read_model(superpose::pdb_file_name(template_name), selection, fixed, frame);
  read_model(superpose::pdb_file_name(moving_name), selection, moving, frame);
  const bool allow_mirror = enantiomorphs == 'Y';
  const superpose::OrientationTable table = superpose::orientpdb8(
      fixed.set.points, fixed.f2, moving.set.points, moving.f2, !allow_mirror, false);
  const superpose::MotionBounds bounds = superpose::motion_bounds(symmetry_class, moving.moments);
  std::vector<FitResult> tries;
  int best = 1;
  double best_value = table.sorted[0];
  for (int t = 1; t <= table.count; ++t) {
    const std::vector<Point> working =
        superpose::reflected_copy(moving.set.points, table.signs_at(t));
    tries.push_back(minimise(fixed.set.points, fixed.f2, working, moving.f2, bounds));
    if (tries.back().final_distance < best_value) {
      best_value = tries.back().final_distance;
      best = t;
    }
  }
  const FitResult& chosen = tries[best - 1];
  const superpose::Matrix4 a =
      superpose::transformation_matrix(fixed, moving, chosen.x, table.signs_at(best));
  const std::string moved_name = model_base_name(moving_name) + "r.pdb";
  const auto header = [&](int unit) {
    superpose::write_stackfit_header(
        unit, {fixed, moving, symmetry, selection, allow_mirror,
               superpose::is_enantiomorph(table.signs_at(best)), chosen.start_distance,
               chosen.final_distance, a});
  };
  if (!superpose::write_moved_pdb(output.empty() ? moved_name : output, header,
                                  moving.file_name, a, 78)) {
    fail(" Cannot open output file ", moved_name);
  }
  return chosen.final_distance;
}

}  // namespace pelmo::modelclust
