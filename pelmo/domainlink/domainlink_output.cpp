// Writers of domainlink's files, through the suite's format interpreter and the PDB writer.
#include "domainlink_output.hpp"

#include <cmath>

#include "sasdata/geometry.hpp"  // for eulrot, apply_matrix
#include "sys/failure.hpp"       // for fail
#include "sys/format.hpp"        // for format_text, list_directed_text
#include "sys/units.hpp"         // for open_unit, write_line

namespace pelmo::domainlink {
namespace {

// Turns the best model into text. Positions, poses, penalties and fits come from the BestModel,
// while residue types and codes, domain atoms, weights and symmetry come from the LinkModel, so
// both must describe the same chain with domains and curves in the same order. Each writer holds
// an OutputFile for as long as it writes, and the two unit numbers are reused from file to file.
// The model file needs nothing re-evaluated except the symmetry copies, whereas the theoretical
// curves first need a model restored to the best state and fitted again.
constexpr int model_unit = 22;
constexpr int fit_unit = 23;
constexpr double degrees_per_radian = 57.29577951308232;

// A file unit that is closed again however the writer ends.
class OutputFile {
 public:
  explicit OutputFile(int unit, const std::string& path) : unit_(unit) {
    // An existing file of that name is overwritten. Any nonzero status from opening goes to fail
    // with the path.
    OpenSpec spec;
    spec.status = FileStatus::replace;
    if (open_unit(unit, path, spec) != 0) fail(" Error opening output file ", path);
  }
  ~OutputFile() { close_unit(unit_); }
  // A copy would close the same unit a second time, perhaps after another file had taken it.
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  void line(std::string_view text) { write_line(unit_, text); }
  int unit() const { return unit_; }

 private:
  int unit_;
};

// Prints the root of chi², so 1.44 appears as 1.2.
std::vector<FormatValue> chi_values(const BestModel& best) {
  std::vector<FormatValue> values;
  for (const CurveFit& f : best.fits) values.emplace_back(std::sqrt(f.chi2));
  return values;
}

// The domain's atoms at a pose, turned further by the symmetry operation (a, b, g).
AtomList placed_atoms(const Domain& d, const DomainPose& pose, const Matrix3* mate) {
  // The copy keeps the labels; only coordinates, occupancy and B factor are replaced below.
  AtomList atoms = d.atoms;
  Matrix3 r;
  eulrot(pose.alpha, pose.beta, pose.gamma, r);
  for (int i = 0; i < atoms.count; ++i) {
    double y[3];
    apply_matrix(r, &d.atoms.xyz[3 * i], y);
    for (int k = 0; k < 3; ++k) y[k] += pose.centre[k];
    // The mate's matrix acts after the shift to the pose's centre, so it turns about the origin
    // and carries the centre along as well. Applied before the shift it would only spin the domain
    // in place.
    if (mate) {
      double z[3];
      apply_matrix(*mate, y, z);
      std::copy(z, z + 3, y);
    }
    std::copy(y, y + 3, &atoms.xyz[3 * i]);
  }
  // The same constants as in residue_line, so domain atoms and dummy residues look alike in these
  // columns.
  atoms.occupancy.assign(atoms.count, 1.0);
  atoms.b_factor.assign(atoms.count, 20.0);
  return atoms;
}

void write_atoms(OutputFile& file, const AtomList& atoms) {
  PdbFields fields;
  fields.labels = fields.occupancy = fields.b_factor = true;
  // loapdb is handed a modifiable list even for writing, so it gets a copy and the caller's atoms
  // stay as they are.
  AtomList copy = atoms;
  loapdb("WRITE", file.unit(), -1, "ALL", fields, copy);
}

// Residues with these codes get one CA line each; the others are represented by the atoms of their
// domain.
bool writes_line(int code) { return code == 0 || code == 1 || code == 2; }

}  // namespace

std::string progress_line(std::string_view prefix, const StepState& state, double cpu_seconds,
                          const BestModel& best) {
  // Temperature and counts describe the step, but F and Pen are those of the best model, so they
  // need not belong to the step's current model.
  return std::string(prefix) +
         format_text("(I3,' T:',E10.3,' Suc: ',I5,' Eva: ',I8,' CPU: ',E10.3,' F:',F7.4,"
                     "' Pen: ',F7.4)",
                     {state.step, state.temperature, state.successes, state.evaluations,
                      cpu_seconds, best.target, best.penalty});
}

std::string chi_line(std::string_view prefix, const BestModel& best) {
  const std::vector<FormatValue> values = chi_values(best);
  // The prefix belongs to the format, so that a line continued past ten curves repeats it.
  const std::string format = "('" + std::string(prefix) + " best chi values:', 10F8.5)";
  // The prefix stands inside a quoted literal of the format and so must not contain an apostrophe.
  return format_text(format, values);
}

std::string residue_line(const LinkModel& model, int i, const double* xyz) {
  std::vector<FormatValue> values = {i,
                                     residue_name(model.chain.type[i - 1]),
                                     // I4 holds four digits: higher numbers wrap around.
                                     i % 10000,
                                     xyz[0],
                                     xyz[1],
                                     xyz[2],
                                     1.0,
                                     20.0,
                                     model.chain.code[i - 1],
                                     model.code2[i - 1],
                                     model.neighbour_count[i - 1]};
  // The closing 6I1 holds the neighbour count and at most five neighbours; the count itself is
  // printed uncut, and with two neighbours three digits appear.
  for (int k = 0; k < std::min(model.neighbour_count[i - 1], 5); ++k) {
    values.emplace_back(model.neighbours[i - 1][k]);
  }
  return format_text("('ATOM  ',I5,'  CA  ',A3,'  ',I4,4X,3F8.3,2F6.2,2I2,1X,6I1)", values);
}

void write_model_file(const std::string& path, const LinkModel& model, const BestModel& best,
                      const ModelFileInfo& info) {
  OutputFile file(model_unit, path);
  const Penalties& p = best.penalties;
  const PenaltyWeights& w = model.weights;
  file.line("REMARK Project description:   " + info.description);
  file.line(progress_line("REMARK j: ", info.state, info.cpu_seconds, best));
  file.line(chi_line("REMARK The", best));
  const std::string_view pair = "( 'REMARK', A, F10.5, A, F10.5)";
  file.line(format_text(pair, {" Ang:   ", p.ang, "     Dih:    ", p.dih}));
  file.line(format_text(pair, {" Cross: ", p.cross, "     Center: ", p.shift}));
  std::vector<FormatValue> ext = {" RG Penalties: "}, dist = {" Dist Penalt.: "};
  // The plain penalties are listed linker by linker, the weighted ones as one sum over the
  // linkers, matching how Penalties::total adds them. Two ext values 0.2 and 0.3 with weight 10
  // give an Rg line of 5.
  double ext_sum = 0, dist_sum = 0;
  for (const LinkerPenalty& l : p.linker) {
    ext.emplace_back(l.ext);
    dist.emplace_back(l.dist);
    ext_sum += w.ext * l.ext;
    dist_sum += w.dist * l.dist;
  }
  file.line(format_text("( 'REMARK', A, 10F10.5)", ext));
  file.line(format_text("( 'REMARK', A, 10F10.5)", dist));
  file.line(format_text(pair, {" Cont Penalt.: ", p.cont}));
  file.line("REMARK - Weighted penalties - ");
  file.line(format_text(pair, {" Ang:   ", w.ang * p.ang, "     Dih:    ", w.dih * p.dih}));
  file.line(format_text(pair, {" Cross: ", w.cross * p.cross, "     Center: ", w.shift * p.shift}));
  file.line(format_text(pair, {" Rg:    ", ext_sum}));
  file.line(format_text(pair, {" Dist:  ", dist_sum}));
  file.line(format_text(pair, {" Cont:  ", w.cont * p.cont}));
  file.line(format_text("(A,3f8.3)", {"REMARK Overall center: ", best.centre[0], best.centre[1],
                                       best.centre[2]}));
  const int n = model.chain.n;
  std::vector<double> copies;
  // Built from the best positions, because the copies kept in the model belong to its current
  // state. They serve both the condition table and the symmetry mates.
  make_copies(n, best.xyz, model.theory.symmetry, copies);
  if (model.conditions_on) {
    file.line("REMARK Cond Chain Res       Chain Res       Dist    Pen");
    for (std::size_t c = 0; c < best.conditions.size(); ++c) {
      // The closest pair is searched again in the best positions, while the penalty is the one
      // stored with the best model's conditions.
      const LinkClosest near = link_closest(best.conditions[c], n, copies);
      file.line(format_text("(\"REMARK \",2i3,5x,a,2i4,5x,a,i4,2f8.3)",
                            {static_cast<int>(c + 1), near.copy1,
                             residue_name(model.chain.type[near.residue1 - 1]), near.residue1,
                             near.copy2, residue_name(model.chain.type[near.residue2 - 1]),
                             near.residue2, near.distance, best.conditions[c].penalty}));
    }
  }
  // Walks the domains alongside the residues, which relies on their being ordered by first
  // residue. For a run 20 to 90 the block is written at i = 20, and 21 to 90 match nothing and are
  // passed over.
  std::size_t next_domain = 0;
  for (int i = 1; i <= n; ++i) {
    if (writes_line(model.chain.code[i - 1])) {
      file.line(residue_line(model, i, &best.xyz[3 * (i - 1)]));
      continue;
    }
    if (next_domain >= model.domains.size() || model.domains[next_domain].run.first != i) continue;
    const Domain& d = model.domains[next_domain];
    const DomainPose& pose = best.poses[next_domain];
    ++next_domain;
    // Ends the stretch written before the domain; at residue 1 there is none to end.
    if (i != 1) file.line("TER");
    file.line("REMARK *******************************");
    file.line("REMARK Amplitudes file (reference) " + d.amplitude_file);
    file.line("REMARK Evaluated from PDB file     " + d.pdb_file);
    file.line(format_text("(A,3F8.3)", {"REMARK Old center positioned at", d.centre_all[0],
                                         d.centre_all[1], d.centre_all[2]}));
    // Poses hold radians; 1.5708 is printed as 90.000.
    file.line(format_text("(A,3F8.3)", {"REMARK Rotated by Euler angles ",
                                         pose.alpha * degrees_per_radian,
                                         pose.beta * degrees_per_radian,
                                         pose.gamma * degrees_per_radian}));
    file.line(format_text("(A,3F8.3)", {"REMARK New center positioned at", pose.centre[0],
                                         pose.centre[1], pose.centre[2]}));
    write_atoms(file, placed_atoms(d, pose, nullptr));
    file.line("TER");
  }
  const HarmonicSymmetry& symmetry = model.theory.symmetry;
  if (symmetry.neq > 1) {
    for (int c = 2; c <= symmetry.neq; ++c) {
      for (int i = 1; i <= n; ++i) {
        if (writes_line(model.chain.code[i - 1])) {
          // Copy c starts (c − 1)·n residues into the array: for n = 100, residue 1 of copy 2 is
          // at offset 100. The first copy is the chain already written, hence c from 2.
          file.line(residue_line(model, i, &copies[3 * ((c - 1) * n + i - 1)]));
        }
      }
      file.line("TER");
    }
    const double two_pi = 6.283185307179586;
    for (std::size_t d = 0; d < model.domains.size(); ++d) {
      // k = 0 would repeat the domain written above. A fold of 3 gives mates at 120° and 240°.
      for (int k = 1; k <= symmetry.fold - 1; ++k) {
        Matrix3 r;
        eulrot(0, 0, two_pi * k / symmetry.fold, r);
        write_atoms(file, placed_atoms(model.domains[d], best.poses[d], &r));
        file.line("TER");
      }
      if (symmetry.dihedral == 2) {
        // None of the flipped mates has been written yet, so k covers the full fold; k = fold is
        // the flip alone. Fold 3 gives 2 + 3 = 5 mates per domain.
        for (int k = 1; k <= symmetry.fold; ++k) {
          Matrix3 r;
          eulrot(0, 3.141592653589793, two_pi * k / symmetry.fold, r);
          write_atoms(file, placed_atoms(model.domains[d], best.poses[d], &r));
          file.line("TER");
        }
      }
    }
  }
}

void write_fit_file(const std::string& path, const LinkModel& model, const BestModel& best,
                    int c) {
  OutputFile file(fit_unit, path);
  const Curve& curve = model.curves[c].curve;
  const CurveFit& fit = best.fits[c];
  file.line(format_text("( ' sExp iExp Err iFit // ChiExp = ', F6.2)", {std::sqrt(fit.chi2)}));
  for (std::size_t e = 0; e < curve.s.size(); ++e) {
    // The error is recovered from the weight as 1/√w, so a weight of 25 prints 0.2. The fitted
    // values must run parallel to the curve's points.
    file.line(format_text("( F8.5, 20E15.6 )", {curve.s[e], curve.intensity[e],
                                                 1 / std::sqrt(curve.weight[e]), fit.fitted[e]}));
  }
}

// Positions and poses must both be set before evaluate_model, since it derives the rest from them.
// The best model needs a pose for each domain.
void restore_best(LinkModel& model, const BestModel& best) {
  model.chain.xyz = best.xyz;
  for (std::size_t d = 0; d < model.domains.size(); ++d) model.domains[d].pose = best.poses[d];
  evaluate_model(model);
}

void write_theoretical_curves(const LinkModel& model, const BestModel& best) {
  // Works on a copy, so the caller's model keeps its current state.
  LinkModel at_best = model;
  restore_best(at_best, best);
  // Must follow restore_best, which supplies the best positions, and precede the loop, which reads
  // the amplitudes.
  fit_curves_about(at_best, best.centre);
  std::vector<double> intensity;
  for (std::size_t c = 0; c < at_best.curves.size(); ++c) {
    construct_intensity(at_best.theory, at_best.curves[c].amplitudes, intensity);
    // The file closes at the end of each pass, which frees the unit for the next curve.
    OutputFile file(fit_unit, "t-" + std::to_string(c + 1) + ".dat");
    for (int j = 0; j < at_best.theory.ns; ++j) {
      file.line(list_directed_text({at_best.theory.s[j], intensity[j]}));
    }
  }
}

}  // namespace pelmo::domainlink
