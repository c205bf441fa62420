// volgen as a program: answer files in; the search-volume file, its records and its reading by
// the model reader and by beadshape out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>

#include "pdis_out_fixtures.hpp"
#include "sasdata/dummy_atom_model.hpp"
#include "sasdata/geometry.hpp"
#include "subprocess.hpp"
#include "sys/units.hpp"
#include "volgen.hpp"

namespace {

using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;

const std::string volgen = std::string(PELMO_PROGRAM_DIR) + "/volgen";
const std::string beadshape = std::string(PELMO_PROGRAM_DIR) + "/beadshape";

// Keeps only lines that open with the six characters "ATOM  ", so header lines drop out. A file
// that cannot be opened gives an empty vector, not an error, which is why callers check the size.
std::vector<std::string> records(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM  ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

TEST(VolgenProgram, DefaultRadius) {
  // 0.25·int(4·(0.000185·50³)^(1/3) + 0.5) = 0.25·int(4·2.849 + 0.5) = 2.75 Å.
  EXPECT_DOUBLE_EQ(pelmo::volgen::default_packing_radius(50, 50, 50), 2.75);
  // 20·20·60 = 24000, times 0.000185 is 4.44, with cube root 1.644; 4·1.644 + 0.5 is cut to 7, and
  // a quarter of that is 1.75.
  EXPECT_DOUBLE_EQ(pelmo::volgen::default_packing_radius(20, 20, 60), 1.75);  // int(7.08)/4
}

// The answers run half axis A, blanks for B and C that repeat A, a blank for the offered packing
// radius, then symmetry, phase count and file name.
TEST(VolgenProgram, TwoPhasesAndSymmetry) {
  // A refused symbol and a phase count out of range are asked again.
  const ProcessRun run = run_process(volgen, {}, {"30\n\n\n\nX3\nP3\n5\n2\nvol2\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" Invalid number of phases, please reenter"), std::string::npos);
  const std::vector<std::string> atoms = records("vol2.pdb");
  // Must stop the test here, because atoms 8 and 9 are indexed below.
  ASSERT_GT(atoms.size(), 100u);
  for (const std::string& r : atoms) {
    EXPECT_EQ(r.substr(66), " 0 2 3012") << "free, state 2, three states of phases 0, 1, 2";
  }
  // The residue number goes from 1 to 2 between serials 9 and 10, so the step comes at serial 10,
  // not after it.
  EXPECT_EQ(atoms[8].substr(6, 20), "    9  CA  ASP    1 ");
  EXPECT_EQ(atoms[9].substr(6, 20), "   10  CA  ASP    2 ");
  // Invariant under turns by 2π/3 about z (points matched within 0.1 r).
  std::vector<std::array<double, 3>> xyz;
  for (const std::string& r : atoms)
    xyz.push_back({std::stod(r.substr(30, 8)), std::stod(r.substr(38, 8)),
                   std::stod(r.substr(46, 8))});
  // For half axes of 30 Å this is 1.75 Å, so the match below allows 0.176 Å on each coordinate;
  // the extra 1e-3 covers the rounding of coordinates in the file.
  const double r0 = pelmo::volgen::default_packing_radius(30, 30, 30);
  for (const auto& p : xyz) {
    double t[3];
    // One turn is enough: if the turn maps a finite set of well separated points into itself, it
    // maps it onto itself, and the turn by 4π/3 follows.
    pelmo::rotvec(p.data(), 2 * std::numbers::pi / 3, 0, 0, t);
    bool found = false;
    for (const auto& q : xyz) {
      if (std::fabs(q[0] - t[0]) < 0.1 * r0 + 1e-3 && std::fabs(q[1] - t[1]) < 0.1 * r0 + 1e-3 &&
          std::fabs(q[2] - t[2]) < 0.1 * r0 + 1e-3) {
        found = true;
        break;
      }
    }
    ASSERT_TRUE(found);
  }
  // The model reader takes the file with its packing radius and phases.
  pelmo::OpenSpec spec;
  // The unit must be open on the finished file before loadam reads it by number.
  spec.status = pelmo::FileStatus::existing;
  ASSERT_EQ(pelmo::open_unit(3, "vol2.pdb", spec), 0);
  pelmo::DummyAtomModel model;
  pelmo::loadam("Read", 3, 20000, model);
  pelmo::close_unit(3);
  EXPECT_EQ(model.count, static_cast<int>(atoms.size()));
  // Exact equality can hold because the offered radius is a multiple of 0.25 and so survives being
  // written as a short decimal.
  EXPECT_DOUBLE_EQ(model.packing_radius, r0);
  EXPECT_EQ(model.allowed[0], 3);
  // The same three states as the record ending "3012": the third one, index 2, is phase 2.
  EXPECT_EQ(model.phases[0][2], 2);
}

TEST(VolgenProgram, FileHeaderCarriesTheTimeAndDateStamp) {
  // The stamp: two blanks, hh:mm:ss, three blanks, dd-Mmm-yyyy.
  ASSERT_EQ(run_process(volgen, {}, {"20\n\n\n\nP1\n1\nstamped\n"}).exit_status, 0);
  std::ifstream in("stamped.pdb");
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // The stamp changes from run to run, so the first line is matched by pattern. regex_match covers
  // the whole line, so trailing blanks would fail too.
  EXPECT_TRUE(std::regex_match(first, std::regex("     Ellipsoidal search volume created by VOLGEN"
                                                 "  ---    \\d\\d:\\d\\d:\\d\\d   "
                                                 "\\d\\d-[A-Z][a-z]{2}-\\d{4}")))
      << first;
  EXPECT_EQ(second, " Half axes:  A = 20.000  B= 20.000  C= 20.000");
}

TEST(VolgenProgram, StartModelOfBeadshape) {
  ASSERT_EQ(run_process(volgen, {}, {"28\n\n\n2.5\nP1\n1\nvol1\n"}).exit_status, 0);
  // Differs from vol1 only in the phase count, so the different ends of the two beadshape runs
  // come from the phases.
  ASSERT_EQ(run_process(volgen, {}, {"28\n\n\n2.5\nP1\n2\nvol3\n"}).exit_status, 0);
  pelmo::test::write_pdis_out("start.out", pelmo::test::sphere_fixture(30.0));
  // Expert answers up to the symmetry of the start model; the run then ends at its answers.
  const std::string head = "E\nstart.log\nstart.out\nd\n1\n1\n30\n-1\n8\n";
  const ProcessRun one = run_process(beadshape, {}, {head + "vol1.pdb\nP1\n\n"});
  EXPECT_EQ(one.exit_status, 0);
  // Shows that the run got as far as reading the model; without it, the missing "wrong phases"
  // could just mean an earlier end.
  EXPECT_NE(one.output.find(" Number of atoms read "), std::string::npos) << one.output;
  EXPECT_EQ(one.output.find("wrong phases"), std::string::npos);
  const ProcessRun two = run_process(beadshape, {}, {head + "vol3.pdb\nP1\n\n"});
  EXPECT_EQ(two.exit_status, 1) << "a two-phase model is not a single-phase start";
  EXPECT_NE(two.output.find(" ERROR: wrong phases, check input file"), std::string::npos);
}

}  // namespace

namespace {

TEST(VolgenProgram, AxesAndRadiiThatGiveNoVolume) {
  struct Case {
    std::string answers;
    int exit_status;
    std::string message;
    bool written;  // vol_refused.pdb written in the end
    const char* why;
  };
  const Case cases[] = {
      {"1\n\n\n", 1, "Fatal error, rAtom must be positive\n", false,
       "axes of 1 Å round the offered radius to 0 (A·B·C under 10.6 Å³)"},
      {"-50\n\n\n", 1, "Fatal error, rAtom must be positive\n", false,
       "a negative half axis bounds no ellipsoid: no radius to offer"},
      {"50\n\n0\n", 1, "Fatal error, rAtom must be positive\n", false,
       "a zero half axis likewise"},
      {"50\n\n\n45\n\n\n\n1\nvol_refused\n", 0,
       " *** No atom inside the ellipsoid, decrease rAtom!\n", true,
       "a radius of 45 Å in a 50 Å sphere leaves no lattice point inside: asked again"},
  };
  for (const Case& c : cases) {
    // A file left by an earlier case would make the check of `written` meaningless.
    std::remove("vol_refused.pdb");
    const ProcessRun run = run_process(volgen, {}, {c.answers});
    EXPECT_EQ(run.exit_status, c.exit_status) << c.why << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.why << "\n" << run.output;
    EXPECT_EQ(std::ifstream("vol_refused.pdb").good(), c.written) << c.why;
    if (c.written) {
      // Rules out the refused radius: a 50 Å sphere has only 1.37 times the volume of a 45 Å one,
      // but about 6010 times that of a 2.75 Å one, the default for these axes.
      EXPECT_GT(records("vol_refused.pdb").size(), 1000u) << c.why;
    }
  }
  std::remove("vol_refused.pdb");
}

}  // namespace
