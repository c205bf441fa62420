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
  // Past ten curves the line goes on in a second one that starts with the whole caption again
  // (in the model file a REMARK, as the reader of the file expects).
  best.fits.assign(12, CurveFit{});
  for (int c = 0; c < 12; ++c) best.fits[c].chi2 = 0.01 * (c + 1) * (c + 1);
  const std::string ten = " 0.10000 0.20000 0.30000 0.40000 0.50000 0.60000 0.70000 0.80000 0.90000 1.00000";
  EXPECT_EQ(chi_line(" The", best),
            " The best chi values:" + ten + "\n The best chi values: 1.10000 1.20000");
  EXPECT_EQ(chi_line("REMARK The", best),
            "REMARK The best chi values:" + ten + "\nREMARK The best chi values: 1.10000 1.20000");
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

namespace pelmo::domainlink {
namespace {

// A model of 6 residues, the domain at residues 1–2 (two atoms), a fixed dummy residue 4.
LinkModel model_with_domain(const char* symbol) {
  LinkModel m = tiny_model(6);
  m.chain = make_chain(m.chain.xyz, {3, 3, 0, 4, 0, 0}, std::vector<int>(6, 18));
  m.theory.symmetry = decode_symmetry_symbol(symbol);
  Domain d;
  d.run = {1, 2};
  d.amplitude_file = "dom.alm";
  d.pdb_file = "dom.pdb";
  d.atoms.count = 2;
  d.atoms.xyz = {0.5, 0, 0, -0.5, 0, 0};
  d.atoms.labels = {AtomLabel("1  CA  GLY A   1"), AtomLabel("2  CA  GLY A   2")};
  d.pose.centre = {1, 2, 3};
  m.domains.push_back(d);
  m.penalties.linker.resize(2);
  return m;
}

TEST(ModelOutput, ModelFileBlocksAndMates) {
  for (const char* symbol : {"P1", "P3"}) {
    const LinkModel m = model_with_domain(symbol);
    BestModel best = best_of(m);
    write_model_file("domainlink_model.pdb", m, best, {"a test", StepState{1, 0, 0, 0}, 0});
    const std::string text = read_all("domainlink_model.pdb");
    std::remove("domainlink_model.pdb");
    std::istringstream lines(text);
    std::string line, previous;
    int chain_lines = 0, domain_atoms = 0, ter = 0;
    bool block_opened = false;
    while (std::getline(lines, line)) {
      if (line == "REMARK *******************************") {
        // The domain starts at residue 1: no TER before its block.
        EXPECT_NE(previous, "TER") << symbol;
        block_opened = true;
      }
      if (line.rfind("ATOM", 0) == 0) (line.size() > 66 ? chain_lines : domain_atoms) += 1;
      if (line.rfind("ATOM", 0) == 0 && line.size() > 66) {
        EXPECT_NE(line.substr(22, 4), "   4");
      }
      if (line == "TER") ++ter;
      previous = line;
    }
    EXPECT_TRUE(block_opened);
    EXPECT_EQ(text.rfind("REMARK Project description:   a test\n", 0), 0u);
    EXPECT_NE(text.find("REMARK New center positioned at   1.000   2.000   3.000\n"), std::string::npos);
    // Residues 3, 5 and 6 (the fixed one is not written), per copy; the domain, per copy.
    const int copies = symbol[1] == '3' ? 3 : 1;
    EXPECT_EQ(chain_lines, 3 * copies) << symbol;
    EXPECT_EQ(domain_atoms, 2 * copies) << symbol;
    // One TER after the domain block, one after each copy of the chain and of the domain.
    EXPECT_EQ(ter, copies == 1 ? 1 : 1 + 2 + 2) << symbol;
  }
}

}  // namespace
}  // namespace pelmo::domainlink
