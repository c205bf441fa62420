// The lines and files domainlink writes: residue records read back by the start-model reader,
// progress and chi lines, the model file's layout and the fit file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "domainlink_output.hpp"
#include "sasdata/dummy_atom_model.hpp"
#include "sys/units.hpp"

namespace pelmo::domainlink {
namespace {

LinkModel tiny_model(int n) {
  LinkModel m;
  std::vector<double> xyz;
  for (int i = 0; i < n; ++i) xyz.insert(xyz.end(), {3.8 * i - 5, 1.25, -0.5});
  std::vector<int> codes(n, code_dummy);
  m.chain = make_chain(xyz, codes, std::vector<int>(n, 18));
  m.code2.assign(n, 2);
  m.neighbour_count.assign(n, 2);
  m.neighbours.assign(n, {0, 1, 0, 0, 0});
  return m;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ModelOutput, ResidueRecordsInTheStartModelsColumns) {
  LinkModel m = tiny_model(3);
  m.chain.code[1] = 1;
  const double xyz[3] = {-12.5, 3.25, 100.125};
  EXPECT_EQ(residue_line(m, 2, xyz),
            "ATOM      2  CA  TRP     2     -12.500   3.250 100.125  1.00 20.00 1 2 201");
  // Residue numbers past 9999 wrap around instead of filling the field with stars.
  LinkModel big = tiny_model(10001);
  EXPECT_EQ(residue_line(big, 10001, xyz).substr(0, 30), "ATOM  10001  CA  TRP     1    ");
  // The record reads back as a start model: the codes, the neighbour count and digits.
  const std::string path = "domainlink_residues.pdb";
  {
    std::ofstream out(path);
    out << residue_line(m, 1, xyz) << "\n" << residue_line(m, 2, xyz) << "\n";
  }
  ASSERT_EQ(open_unit(4, path), 0);
  DummyAtomModel read;
  loadam("Read", 4, 100, read);
  close_unit(4);
  std::remove(path.c_str());
  ASSERT_EQ(read.count, 2);
  EXPECT_EQ(read.core, (std::vector<int>{0, 1}));
  EXPECT_EQ(read.current, (std::vector<int>{2, 2}));
  EXPECT_EQ(read.allowed, (std::vector<int>{2, 2}));
  EXPECT_EQ(read.phases[0][0], 0);
  EXPECT_EQ(read.phases[0][1], 1);
}

TEST(ModelOutput, ProgressAndChiLines) {
  BestModel best;
  best.target = 1.23456;
  best.penalty = 0.5;
  best.fits.resize(2);
  best.fits[0].chi2 = 4.0;
  best.fits[1].chi2 = 0.25;
  StepState state{3, 8.1, 120, 4500};
  EXPECT_EQ(progress_line(" j: ", state, 12.5, best),
            " j:   3 T: 0.810E+01 Suc:   120 Eva:     4500 CPU:  0.125E+02 F: 1.2346 Pen:  0.5000");
  EXPECT_EQ(chi_line(" The", best), " The best chi values: 2.00000 0.50000");
}

TEST(ModelOutput, FitFileShowsTheWeightFloor) {
  LinkModel m = tiny_model(4);
  CurveState c;
  c.curve.s = {0.01, 0.02};
  c.curve.intensity = {10, 5};
  c.curve.weight = {1 / 0.04, 1 / 1e-30};  // σ = 0.2, and a σ² at the floor 1e-30
  m.curves.push_back(c);
  BestModel best;
  CurveFit fit;
  fit.chi2 = 2.25;
  fit.fitted = {9.5, 5.5};
  best.fits = {fit};
  write_fit_file("domainlink_test-1.fit", m, best, 0);
  EXPECT_EQ(read_all("domainlink_test-1.fit"),
            " sExp iExp Err iFit // ChiExp =   1.50\n"
            " 0.01000   0.100000E+02   0.200000E+00   0.950000E+01\n"
            " 0.02000   0.500000E+01   0.100000E-14   0.550000E+01\n");
  std::remove("domainlink_test-1.fit");
}

}  // namespace
}  // namespace pelmo::domainlink
