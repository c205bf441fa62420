// unitrecon on a known answer: lysozyme as a P2 dimer, its curve the program's own forward
// model made a .out by pdis, residues 60 to 74 of each subunit removed and rebuilt as a loop of
// 15 dummy residues with the User defaults. The fit, the size, the connectivity and the chain
// geometry of the result are checked; the figures are printed for the record.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>

#include "program_run_directory.hpp"
#include "reconstruction_known_answers.hpp"
#include "unitrecon.hpp"

namespace pelmo::unitrecon {
namespace {

using RunState = reconstruction::Run;

class UnitreconKnownAnswer : public pelmo::testing::ProgramRunDirectory {
 protected:
  UnitreconKnownAnswer() : ProgramRunDirectory("") {}
};

TEST_F(UnitreconKnownAnswer, LysozymeDimerLoops) {
  const std::vector<double> dimer = pelmo::testing::lysozyme_dimer();
  const double dmax = pelmo::testing::write_forward_curve("dimer.dat", dimer, 0.2, 2026);
  ASSERT_EQ(pelmo::testing::run_pdis("dimer.dat", "dimer.out", std::ceil(dmax)), 0);
  pelmo::testing::write_known_part("known.pdb", dimer, 129, 60, 74);
  pelmo::testing::UserAnswers a;
  a.input = "dimer.out";
  a.symmetry = "P2";
  a.loop = "15";
  const auto r = pelmo::testing::run_in_process(unitrecon_program(), a.text(), true);
  const double seconds = r.seconds;
  ASSERT_EQ(r.status, 0) << r.screen;
  const RunState& m = *r.run;
  ASSERT_EQ(m.residues, 258);
  const double chi = pelmo::testing::caption_value(r.screen, "Final Chi against raw data");
  const double rg_model = pelmo::testing::gyration_radius(m.best.xyz, m.residues);
  const double rg_dimer = pelmo::testing::gyration_radius(dimer, dimer.size() / 3);
  std::cout << "unitrecon known answer: chi " << chi << ", Rg " << rg_model << " (dimer "
            << rg_dimer << "), Rf " << std::sqrt(m.best.r2) << ", Dst " << m.best.his
            << ", Bnd " << m.best.bnd << ", Dis " << m.best.dis << ", Loc " << m.best.loc
            << ", Gyr " << m.best.per << ", trials " << m.evaluations << ", " << seconds
            << " s\n";
  EXPECT_LE(chi, 1.5);
  EXPECT_GT(chi, 0.0);
  EXPECT_NEAR(rg_model, rg_dimer, 0.03 * rg_dimer);
  EXPECT_EQ(m.best.dis, 0.0);
  // Every loop residue (114..128 of each unit, 0-based) has a partner at a C-alpha distance.
  for (int u = 0; u < 2; ++u) {
    for (int i = 114; i < 129; ++i) {
      const int a_index = u * 129 + i;
      bool linked = false;
      for (int j = 0; j < m.residues && !linked; ++j) {
        if (j == a_index) continue;
        double d2 = 0;
        for (int c = 0; c < 3; ++c) d2 += std::pow(m.best.xyz[3 * a_index + c] - m.best.xyz[3 * j + c], 2);
        linked = d2 >= 3.3 * 3.3 && d2 <= 4.3 * 4.3;
      }
      EXPECT_TRUE(linked) << "loop residue " << a_index + 1;
    }
  }
}

}  // namespace
}  // namespace pelmo::unitrecon
