// Model and fit files through the record layer and the library's PDB writer. Each is a whole
// file of the output service: it takes its name only once it is closed without error.
#include "output_files.hpp"

#include <cmath>
#include <numbers>

#include "annealing.hpp"         // for step_line_text
#include "sasdata/geometry.hpp"  // for rotvec
#include "sasdata/pdb_io.hpp"    // for loapdb
#include "sasdata/symmetry.hpp"  // for icosym, cubsym
#include "sys/failure.hpp"       // for Failure
#include "sys/format.hpp"        // for format_text
#include "sys/units.hpp"         // for open_unit, write_line, close_unit

namespace pelmo::rigidfit {
namespace {

// 180/π. The poses hold radians, and this is applied only where the REMARK line of the Euler
// angles is written, so a beta of π/2 is printed as 90.000.
constexpr double degrees_per_radian = 57.29577951308232;

// The labels bring their own leading blank, since the format sets nothing between REMARK and the
// first text: " Discog: " with 2.5 begins the line as "REMARK Discog:    2.50000".
std::string penalty_line(const char* first, double a, const char* second, double b) {
  return format_text("('REMARK',A,F10.5,A,F10.5)", {first, a, second, b});
}

// The residue text of a CA: columns 18 to 26 of its record (residue name, chain, number).
std::string residue_text(const std::vector<Subunit>& subunits, const Bodies& bodies, int body,
                         int ca) {
  // Goes from the body to its source subunit, because a mate has no labels of its own. Both
  // numbers are 1-based: with two subunits, body 3 is the first mate of subunit 1, and its entry
  // leads to subunits[0].
  const Subunit& unit = subunits[bodies.subunit[body - 1] - 1];
  // ca counts from 1, while ca_atom holds 0-based atom indices. Offset 6 is column 18, so the
  // label text begins at column 12 of the record.
  return std::string(unit.atoms.labels[unit.ca_atom[ca - 1]].view().substr(6, 9));
}

}  // namespace

// Works on a copy of the atom list, as the subunit must keep its coordinates relative to
// old_centre for the next step's pose. Icosahedral and cubic mates come from the library in one
// block; Pn and Pn2 mates are turned here and written one by one, each reusing the same list.
void write_subunit_atoms(const Symmetry& symmetry, const Subunit& unit) {
  AtomList atoms = unit.atoms;
  atoms.xyz = posed_coordinates(unit.atoms.xyz, unit.atoms.count, unit.best_pose);
  atoms.occupancy.assign(atoms.count, 1.0);
  atoms.b_factor.assign(atoms.count, 20.0);
  PdbFields fields;
  fields.coordinates = fields.labels = fields.occupancy = fields.b_factor = true;
  if (symmetry.icosahedral() || symmetry.cubic()) {
    std::string symbol = symmetry.symbol;
    const int copies = symmetry.positions;
    // Handed to the library as the atoms of one subunit and read back below as the atoms of the
    // whole block, which is why it is a variable of its own and not const.
    int count = atoms.count;
    // The mates are filled in behind the subunit's own atoms, so the array must have its full
    // length before the call; the same count * copies is passed as the limit.
    atoms.xyz.resize(3 * static_cast<std::size_t>(count) * copies);
    if (symmetry.icosahedral()) {
      icosym(symbol, count, count * copies, atoms.xyz);
    } else {
      cubsym(symbol, count, count * copies, atoms.xyz);
    }
    // A separate copy is needed: inserting a vector's own range into itself is undefined, since
    // growth invalidates the iterators. The list already holds the first block, so the loop starts
    // at 1; P23 with 12 positions appends 11 more.
    const std::vector<AtomLabel> labels = atoms.labels;
    for (int k = 1; k < copies; ++k) atoms.labels.insert(atoms.labels.end(), labels.begin(), labels.end());
    atoms.count = count;
    atoms.occupancy.assign(count, 1.0);
    atoms.b_factor.assign(count, 20.0);
    loapdb("WRITE", model_unit, -1, "ALL", fields, atoms);
    // One TER closes the whole block of mates here, unlike the Pn and Pn2 branch, where each mate
    // gets its own.
    write_line(model_unit, "TER");
    return;
  }
  loapdb("WRITE", model_unit, -1, "ALL", fields, atoms);
  write_line(model_unit, "TER");
  // Every mate is turned from this untouched copy. atoms.xyz is overwritten by each turn, so
  // turning it in place would add the angles up from mate to mate.
  const std::vector<double> own = atoms.xyz;
  const double two_pi = 2 * std::numbers::pi;
  const int nf = symmetry.fold;
  const auto write_turned = [&](double beta, double gamma) {
    for (int a = 0; a < atoms.count; ++a) rotvec(&own[3 * a], 0, beta, gamma, &atoms.xyz[3 * a]);
    loapdb("WRITE", model_unit, -1, "ALL", fields, atoms);
    write_line(model_unit, "TER");
  };
  // The rotations about z without the identity, which is already written: P3 gives 120 and 240
  // degrees.
  for (int k = 1; k <= nf - 1; ++k) write_turned(0, two_pi * k / nf);
  if (symmetry.dihedral == 2) {
    // The second half of a Pn2 group, tipped over by beta = π. Here k runs up to nf, because the
    // full turn combined with the tip is a new position: P32 writes 1 + 2 + 3 = 6 blocks.
    for (int k = 1; k <= nf; ++k) write_turned(std::numbers::pi, two_pi * k / nf);
  }
}

// The result covers the open, the filling and the close together, so a caller needs to test only
// this one value. The callback must signal trouble by throwing Failure, as its return type carries
// nothing.
bool write_whole_file(int unit, const std::string& name, const std::function<void()>& write) {
  // The output service writes the file beside its name and renames it at the close; a name
  // that leads to an input of the run stops the run at the open.
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::whole_file;
  if (open_unit(unit, name, spec) != io_success) return false;
  try {
    write();
  } catch (const Failure&) {
    discard_unit(unit);  // the temporary goes, the old file stays
    return false;
  }
  // The rename happens in the close, so the file counts as written only if that succeeds too.
  return close_unit(unit) == io_success;
}

// Can be called with the log open or closed. A closed log is opened just for this message and
// closed again, so the caller finds it in the state it left.
void report_write_failure(RigidRun& run, const std::string& name) {
  const std::string message = " Error writing file " + name;
  const bool was_open = run.report.log_open();
  if (!was_open) run.report.open_log(run.settings.log_name, true);
  run.report.line(To::both, message);
  if (!was_open) run.report.close_log();
  // Later failures are shown but do not replace the first one, which finish_run uses as the reason
  // for ending the run as failed.
  if (run.write_failure.empty()) run.write_failure = message;
}

std::string model_file_name(const RigidRun& run) { return run.settings.project + ".pdb"; }

std::string fit_file_name(const RigidRun& run, int curve) {
  return run.settings.project + "-" + std::to_string(curve) + ".fit";
}

std::vector<std::string> remark_block(RigidRun& run) {
  std::vector<std::string> lines;
  std::string project = "REMARK Project description:";
  // The heading has 27 characters and is padded to 30, so the description starts in column 31 and
  // its 48 characters at most end in column 78. With an empty description the loop below strips
  // the padding again.
  project.resize(30, ' ');
  project += run.settings.description.substr(0, std::min<std::size_t>(48, run.settings.description.size()));
  while (!project.empty() && project.back() == ' ') project.pop_back();
  lines.push_back(project);
  lines.push_back(step_line_text(run, "REMARK j: "));
  // The values of the best model, not those of the current trial. They are listed raw first and
  // then multiplied by their weights; the five weighted numbers add up to what total_penalty
  // returns for them.
  const PenaltyValues& v = run.best_values;
  const PenaltyWeights& w = run.penalty.weights;
  lines.push_back(penalty_line(" Discog: ", v.disconnectivity, " Cross: ", v.cross));
  lines.push_back(penalty_line(" Anisom: ", v.anisometry, " Center: ", v.shift));
  lines.push_back(format_text("('REMARK',A,F10.5,A,F10.5)", {" Cont:   ", v.conditions}));
  lines.push_back("REMARK - Weighted penalties - ");
  lines.push_back(penalty_line(" Discog: ", w.disconnectivity * v.disconnectivity, " Cross:  ",
                               w.cross * v.cross));
  lines.push_back(
      penalty_line(" Anisom: ", w.anisometry * v.anisometry, " Center: ", w.shift * v.shift));
  lines.push_back(
      format_text("('REMARK',A,F10.5,A,F10.5)", {" Cont:   ", w.conditions * v.conditions}));
  lines.push_back(format_text("('REMARK Overall center: ',3F8.3)",
                              {v.centre[0], v.centre[1], v.centre[2]}));
  // The format starts again with its head for curves past the tenth, so every line of the
  // chi values is a REMARK record.
  std::vector<FormatValue> chi;
  // Curves store the square, the line shows its root: 1.44 appears as 1.20000.
  for (const Curve& c : run.curves) chi.emplace_back(std::sqrt(c.best_chi2));
  lines.push_back(format_text("('REMARK The best chi values:', 10F8.5)", chi));
  return lines;
}

std::vector<std::string> model_remarks(RigidRun& run) {
  std::vector<std::string> lines = remark_block(run);
  if (run.penalty.conditions_on) {
    // The table is measured at the best poses.
    Bodies best = make_bodies(run.symmetry, run.subunits);
    for (int i = 1; i <= run.subunit_count(); ++i) {
      place_subunit_bodies(run.symmetry, run.subunits, i, run.subunits[i - 1].best_pose, best);
    }
    const std::vector<std::string> table = condition_remarks(run, best);
    lines.insert(lines.end(), table.begin(), table.end());
  }
  return lines;
}

std::vector<std::string> condition_remarks(const RigidRun& run, const Bodies& best) {
  std::vector<std::string> lines{"REMARK Cond Sub Res        Sub Res         Dist    Pen"};
  for (std::size_t c = 0; c < run.conditions.size(); ++c) {
    // The distance is measured afresh on the given bodies, while the penalty in the last column is
    // the stored best_penalty, so both describe the same model only if the bodies stand at the
    // best poses.
    const ClosestPair pair = closest_pair(run.conditions[c], best);
    lines.push_back(format_text(
        "('REMARK ',2I3,3X,A,I3,3X,A,2F8.3)",
        {static_cast<int>(c + 1), pair.body1, residue_text(run.subunits, best, pair.body1, pair.ca1),
         pair.body2, residue_text(run.subunits, best, pair.body2, pair.ca2), pair.distance,
         run.conditions[c].best_penalty}));
  }
  return lines;
}

void write_step_files(RigidRun& run) {
  const std::string model = model_file_name(run);
  const bool model_ok = write_whole_file(model_unit, model, [&] {
    for (const std::string& line : model_remarks(run)) write_line(model_unit, line);
    for (const Subunit& unit : run.subunits) {
      write_line(model_unit, "REMARK ********************************");
      write_line(model_unit, "REMARK Amplitudes file (reference) " + unit.amplitude_file);
      write_line(model_unit, "REMARK Evaluated from  PDB file    " + unit.pdb_name);
      write_line(model_unit, format_text("('REMARK Old center positioned at',3F8.3)",
                                         {unit.old_centre[0], unit.old_centre[1],
                                          unit.old_centre[2]}));
      write_line(model_unit,
                 format_text("('REMARK Rotated by Euler angles ',3F8.3)",
                             {unit.best_pose.alpha * degrees_per_radian,
                              unit.best_pose.beta * degrees_per_radian,
                              unit.best_pose.gamma * degrees_per_radian}));
      write_line(model_unit, format_text("('REMARK New center positioned at',3F8.3)",
                                         {unit.best_pose.shift[0], unit.best_pose.shift[1],
                                          unit.best_pose.shift[2]}));
      write_subunit_atoms(run.symmetry, unit);
    }
    // The results of the write_line calls above are not looked at one by one; a failed flush is
    // turned into a Failure here, before the close can give the file its name.
    if (flush_unit(model_unit) != io_success) throw Failure("flush");
  });
  // A failed model file does not keep the fit files from being written, and each curve below is
  // likewise handled on its own.
  if (!model_ok) report_write_failure(run, model);
  for (std::size_t c = 0; c < run.curves.size(); ++c) {
    const Curve& curve = run.curves[c];
    const std::string name = fit_file_name(run, static_cast<int>(c + 1));
    const bool ok = write_whole_file(fit_unit, name, [&] {
      write_line(fit_unit, format_text("(' sExp iExp Err iFit // ChiExp = ',F6.2)",
                                       {std::sqrt(curve.best_chi2)}));
      // The third column turns the weight back into an error, 1/sqrt(weight): a weight of 4 gives
      // 0.5. The weight must be above zero for this to be finite.
      for (int p = 0; p < curve.points; ++p) {
        const std::string line =
            format_text("(F8.5,20E15.6)", {curve.s[p], curve.intensity[p],
                                           std::sqrt(1.0 / curve.weight[p]), curve.best_model[p]});
        if (write_line(fit_unit, line) != io_success) throw Failure("write");
      }
      if (flush_unit(fit_unit) != io_success) throw Failure("flush");
    });
    if (!ok) report_write_failure(run, name);
  }
}

}  // namespace pelmo::rigidfit
