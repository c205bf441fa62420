// monofit run as a user runs it on lysozyme: with P1 a byte copy comes back unmoved and a
// turned and shifted copy lands on the template whichever order its principal axes lie in
// along X, Y and Z; with P2 the subunit is placed in a dimer built from it about Z when the
// search can reach it, and the run says so when it cannot. The truth is the template's own
// coordinates, atom by atom.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "model_fixtures.hpp"
#include "principal_axes.hpp"  // for praxes, eigsrt
#include "program_run_directory.hpp"
#include "text_files.hpp"

namespace pelmo::monofit {
namespace {

using Point = testing::ModelPoint;

// The coordinates of the ATOM and HETATM records, in file order.
std::vector<Point> atoms_of(const std::string& file) {
  std::vector<Point> atoms;
  for (const std::string& line : testing::lines_of(file)) {
    if (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
    atoms.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                     std::stod(line.substr(46, 8))});
  }
  return atoms;
}

// The PDB file with its coordinates replaced by the given ones, record by record.
void write_with_atoms(const std::string& source, const std::string& file,
                      const std::vector<Point>& atoms) {
  std::string text;
  std::size_t k = 0;
  for (std::string line : testing::lines_of(source)) {
    if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) {
      char xyz[32];
      std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f%8.3f", atoms[k][0], atoms[k][1], atoms[k][2]);
      line.replace(30, 24, xyz);
      ++k;
    }
    text += line + "\n";
  }
  testing::write_text(file, text);
}

double rmsd(const std::vector<Point>& a, const std::vector<Point>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int k = 0; k < 3; ++k) sum += (a[i][k] - b[i][k]) * (a[i][k] - b[i][k]);
  }
  return std::sqrt(sum / static_cast<double>(a.size()));
}

Point centre_of(const std::vector<Point>& points) {
  Point c{};
  for (const Point& p : points) {
    for (int k = 0; k < 3; ++k) c[k] += p[k] / static_cast<double>(points.size());
  }
  return c;
}

// The atoms centred and turned so that principal axis axis_at[k] (moments descending) lies
// along coordinate k, a right-handed frame, then shifted.
std::vector<Point> on_axes(const std::vector<Point>& atoms, const std::array<int, 3>& axis_at,
                           const Point& shift) {
  const Point c = centre_of(atoms);
  std::vector<superpose::Point> centred;
  for (const Point& p : atoms) centred.push_back({p[0] - c[0], p[1] - c[1], p[2] - c[2]});
  Matrix3 m{};
  std::array<double, 3> moments{};
  superpose::praxes(centred, m, moments);
  superpose::eigsrt(m, moments, superpose::MomentOrder::descending);
  // An odd permutation of a right-handed frame is left-handed: its last row is reversed.
  const int inversions =
      (axis_at[0] > axis_at[1]) + (axis_at[0] > axis_at[2]) + (axis_at[1] > axis_at[2]);
  const bool odd = inversions % 2 == 1;
  std::vector<Point> result;
  for (const superpose::Point& p : centred) {
    Point q{};
    for (int k = 0; k < 3; ++k) {
      const int axis = axis_at[k];
      double along = 0;
      for (int i = 0; i < 3; ++i) along += m[3 * axis + i] * p[i];
      q[k] = (odd && k == 2 ? -along : along) + shift[k];
    }
    result.push_back(q);
  }
  return result;
}

struct Superposition {
  double final_distance = -1;
  double rmsd = -1;  // moved copy to the truth, Å
};

class MonofitLysozyme : public testing::ProgramRunDirectory {
 protected:
  MonofitLysozyme() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/monofit") {}
  // A batch run of template and moving file with the symmetry answer; the moved copy against
  // each truth, the nearest kept.
  Superposition superimpose(const std::string& fixed, const std::string& moving,
                            const std::string& symmetry,
                            const std::vector<std::vector<Point>>& truths) {
    const testing::ProcessRun run = this->run({fixed, moving}, symmetry + "\n");
    EXPECT_EQ(run.exit_status, 0) << run.output;
    return result_of(moving.substr(0, moving.find('.')) + "r.pdb", truths);
  }
  // The final distance of a moved model and its RMSD to the nearest truth.
  static Superposition result_of(const std::string& output,
                                 const std::vector<std::vector<Point>>& truths) {
    Superposition result;
    result.final_distance = testing::final_distance(testing::lines_of(output));
    const std::vector<Point> moved = atoms_of(output);
    for (const std::vector<Point>& truth : truths) {
      const double d = rmsd(moved, truth);
      if (result.rmsd < 0 || d < result.rmsd) result.rmsd = d;
    }
    return result;
  }
};

TEST_F(MonofitLysozyme, ByteCopyStaysWhereItIs) {
  copy_example("lysozyme.pdb");
  std::filesystem::copy_file("lysozyme.pdb", "copy.pdb");
  const Superposition s = superimpose("lysozyme.pdb", "copy.pdb", "P1", {atoms_of("lysozyme.pdb")});
  std::cout << "identity: final distance " << s.final_distance << ", RMSD " << s.rmsd << " Å\n";
  EXPECT_GE(s.final_distance, 0.0);
  EXPECT_LT(s.final_distance, 0.01);
  EXPECT_LT(s.rmsd, 0.01);
  const std::array<double, 16> a =
      testing::matrix_after(testing::lines_of("copyr.pdb"), "  --- Transformation matrix --- ");
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[4 * i + j], i == j ? 1.0 : 0.0, 1e-4) << i << j;
  }
}

TEST_F(MonofitLysozyme, TurnedCopyFindsTheTemplateInEveryAxisOrder) {
  copy_example("lysozyme.pdb");
  const std::vector<Point> atoms = atoms_of("lysozyme.pdb");
  write_with_atoms("lysozyme.pdb", "turned.pdb",
                   testing::moved(atoms, 1.1, -0.7, 2.4, {14, -9, 22}));
  std::array<int, 3> order = {0, 1, 2};
  int k = 0;
  do {
    const std::string fixed = "axes" + std::to_string(++k) + ".pdb";
    const std::vector<Point> truth = on_axes(atoms, order, {5, -3, 8});
    write_with_atoms("lysozyme.pdb", fixed, truth);
    const Superposition s = superimpose(fixed, "turned.pdb", "P1", {truth});
    std::cout << "axes " << order[0] + 1 << order[1] + 1 << order[2] + 1 << " along XYZ: final distance "
              << s.final_distance << ", RMSD " << s.rmsd << " Å\n";
    EXPECT_GE(s.final_distance, 0.0) << fixed;
    EXPECT_LT(s.final_distance, 0.05) << fixed;
    EXPECT_LT(s.rmsd, 0.1) << fixed;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(k, 6);
}

// Touching dimers (centres 28 Å apart along the subunit's shortest axis) in the symmetry frame
// as monofit takes it: the two-fold axis is Z, the centre the origin. The search starts from
// the subunit's principal axes along X, Y and Z at the origin: a dimer whose subunits lie so
// is recovered; one whose subunits lie turned away ends in a local minimum, and the run says
// that nothing matched. A dimer out of the frame is named as such.
TEST_F(MonofitLysozyme, SubunitInTheSymmetricDimer) {
  copy_example("lysozyme.pdb");
  const std::vector<Point> atoms = atoms_of("lysozyme.pdb");
  const std::vector<Point> subunit = testing::moved(atoms, -2.0, 0.6, 1.3, {-30, 12, 7});
  write_with_atoms("lysozyme.pdb", "subunit.pdb", subunit);
  const auto dimer_of = [](const std::vector<Point>& unit, const std::string& file) {
    std::vector<Point> mate, dimer = unit;
    for (const Point& p : unit) mate.push_back({-p[0], -p[1], p[2]});
    dimer.insert(dimer.end(), mate.begin(), mate.end());
    testing::write_pdb(file, dimer);
    return mate;
  };
  const char* frame_warning = " Warning: the template does not match its own symmetry mates;";
  const char* no_match = " Warning: no final distance below 1: the subunit and its mates do not "
                         "match the template";
  struct Case {
    const char* name;
    double a1, a2, a3;  // the subunit's turn from its principal axes in the dimer
    bool found;
  };
  for (const Case& c : {Case{"on axes", 0, 0, 0, true}, Case{"turned", 0.4, 1.2, -0.5, false}}) {
    const std::vector<Point> unit =
        testing::moved(on_axes(atoms, {0, 1, 2}, {0, 0, 0}), c.a1, c.a2, c.a3, {14, 3, 0});
    const std::vector<Point> mate = dimer_of(unit, "dimer.pdb");
    const testing::ProcessRun run = this->run({"dimer.pdb", "subunit.pdb"}, "P2\n");
    ASSERT_EQ(run.exit_status, 0) << run.output;
    const Superposition s = result_of("subunitr.pdb", {unit, mate});
    std::cout << "P2 dimer, subunit " << c.name << ": final distance " << s.final_distance
              << ", RMSD " << s.rmsd << " Å\n";
    EXPECT_EQ(run.output.find(frame_warning), std::string::npos) << c.name;
    EXPECT_EQ(run.output.find(no_match) == std::string::npos, c.found) << c.name;
    if (c.found) {
      EXPECT_LT(s.final_distance, 0.05);
      EXPECT_LT(s.rmsd, 0.1);
    } else {
      EXPECT_GE(s.final_distance, 1.0);
    }
  }
  // The dimer turned a quarter about Y: its two-fold axis along X.
  const std::vector<Point> unit = on_axes(atoms, {0, 1, 2}, {14, 3, 0});
  std::vector<Point> tilted = unit;
  for (const Point& p : unit) tilted.push_back({-p[0], -p[1], p[2]});
  for (Point& p : tilted) p = {p[2], p[1], -p[0]};
  testing::write_pdb("tilted.pdb", tilted);
  const testing::ProcessRun run = this->run({"tilted.pdb", "subunit.pdb"}, "P2\n");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(std::string(frame_warning) +
                            "\n it must be centred with its n-fold axis along Z and a two-fold "
                            "axis along Y\n"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace pelmo::monofit
