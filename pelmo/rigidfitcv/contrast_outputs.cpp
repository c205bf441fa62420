// The model and fit files of a contrast-variation run, through rigidfit's writers: the
// REMARK block with the two penalty lines, per subunit its PDB source, angles and centres and
// its atoms with the copies of its own symmetry; per curve the data file, the fitted constant
// and the points with the constant taken off.
#include <cmath>

#include "annealing.hpp"     // for step_line_text, chi_line_text
#include "output_files.hpp"  // for write_whole_file, write_subunit_atoms, model_remarks
#include "rigidfitcv.hpp"    // for ContrastRun
#include "sys/captions.hpp"  // for outcstr, outdnum
#include "sys/failure.hpp"   // for Failure
#include "sys/format.hpp"    // for format_text
#include "sys/units.hpp"     // for write_line

namespace pelmo::rigidfitcv {
namespace {

constexpr double degrees_per_radian = 57.29577951308232;

std::string penalty_line(const char* first, double a, const char* second, double b) {
  return format_text("('REMARK',A,F10.5,A,F10.5)", {first, a, second, b});
}

}  // namespace

std::vector<std::string> contrast_model_remarks(ContrastRun& cv) {
  rigidfit::RigidRun& run = cv.run;
  // rigidfit's block without its condition table: description, step line, eight penalty
  // lines, its centre line and the chi line; this program keeps two penalty lines of its own.
  const std::vector<std::string> shared = rigidfit::remark_block(run);
  const rigidfit::PenaltyValues& v = run.best_values;
  std::vector<std::string> lines{shared[0], shared[1]};
  lines.push_back(penalty_line(" Discog: ", v.disconnectivity, " Cross: ", v.cross));
  lines.push_back(penalty_line(" Ani:    ", v.anisometry, " Center: ", v.shift));
  lines.insert(lines.end(), shared.begin() + 10, shared.end());
  if (run.penalty.conditions_on) {
    // Measured on this program's bodies (a subunit's copies one after the other) at the best
    // poses.
    std::vector<SubunitPose> best;
    for (const rigidfit::Subunit& s : run.subunits) best.push_back(s.best_pose);
    const std::vector<std::string> table =
        rigidfit::condition_remarks(run, contrast_bodies(cv.model, run.subunits, best));
    lines.insert(lines.end(), table.begin(), table.end());
  }
  return lines;
}

void write_contrast_files(ContrastRun& cv) {
  rigidfit::RigidRun& run = cv.run;
  const std::string model = rigidfit::model_file_name(run);
  const bool model_ok = rigidfit::write_whole_file(rigidfit::model_unit, model, [&] {
    const int unit = rigidfit::model_unit;
    for (const std::string& line : contrast_model_remarks(cv)) write_line(unit, line);
    for (std::size_t j = 0; j < run.subunits.size(); ++j) {
      const rigidfit::Subunit& s = run.subunits[j];
      const SubunitInfo& info = cv.model.units[j];
      write_line(unit, "REMARK ********************************");
      write_line(unit, "REMARK Evaluated from PDB file " + info.pdb_name);
      write_line(unit, format_text("('REMARK Old center positioned at',3F8.3)",
                                   {s.old_centre[0], s.old_centre[1], s.old_centre[2]}));
      write_line(unit, format_text("('REMARK Rotated by Euler angles  ',3F8.3)",
                                   {s.best_pose.alpha * degrees_per_radian,
                                    s.best_pose.beta * degrees_per_radian,
                                    s.best_pose.gamma * degrees_per_radian}));
      write_line(unit, format_text("('REMARK New center positioned at ',3F8.3)",
                                   {s.best_pose.shift[0], s.best_pose.shift[1],
                                    s.best_pose.shift[2]}));
      const Symmetry own{info.symmetry, info.fold, info.dihedral, info.copies};
      rigidfit::write_subunit_atoms(own, s);
    }
    if (flush_unit(unit) != io_success) throw Failure("flush");
  });
  if (!model_ok) rigidfit::report_write_failure(run, model);
  for (std::size_t i = 0; i < run.curves.size(); ++i) {
    const rigidfit::Curve& curve = run.curves[i];
    const std::string name = rigidfit::fit_file_name(run, static_cast<int>(i + 1));
    const bool ok = rigidfit::write_whole_file(rigidfit::fit_unit, name, [&] {
      const int unit = rigidfit::fit_unit;
      const double c = curve.best_constant;
      outcstr(unit, "Experimental data", cv.model.curves[i].info.data_file);
      outdnum(unit, "Constant subtracted", c);
      write_line(unit, format_text("(' sExp iExp Err iFit // ChiExp = ',F6.2)",
                                   {std::sqrt(curve.best_chi2)}));
      for (int p = 0; p < curve.points; ++p) {
        const std::string line = format_text(
            "(F8.5,20E15.6)", {curve.s[p], curve.intensity[p] - c,
                               std::sqrt(1.0 / curve.weight[p]), curve.best_model[p] - c});
        if (write_line(unit, line) != io_success) throw Failure("write");
      }
      if (flush_unit(unit) != io_success) throw Failure("flush");
    });
    if (!ok) rigidfit::report_write_failure(run, name);
  }
}

}  // namespace pelmo::rigidfitcv
