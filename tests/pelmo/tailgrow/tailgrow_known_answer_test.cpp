// tailgrow on a known answer: lysozyme's C-alpha trace without its last 12 residues, the curve
// the program's own forward model of the whole trace made a .out by pdis, the chain of 12
// grown from residue 117 with the User defaults. The fit and the chain geometry of the result
// are checked; the figures are printed for the record.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>

#include "program_run_directory.hpp"
#include "reconstruction_known_answers.hpp"
#include "tailgrow.hpp"

namespace pelmo::tailgrow {
namespace {

using RunState = reconstruction::Run;

class TailgrowKnownAnswer : public pelmo::testing::ProgramRunDirectory {
 protected:
  TailgrowKnownAnswer() : ProgramRunDirectory("") {}
};

double distance(const std::vector<double>& xyz, int a, int b) {  // 0-based
  double d2 = 0;
  for (int c = 0; c < 3; ++c) d2 += std::pow(xyz[3 * a + c] - xyz[3 * b + c], 2);
  return std::sqrt(d2);
}

TEST_F(TailgrowKnownAnswer, LysozymeTail) {
  std::vector<double> trace = pelmo::testing::lysozyme_ca();
  reconstruction::test::centre(trace);
  const double dmax = pelmo::testing::write_forward_curve("trace.dat", trace, 0.25, 2027);
  ASSERT_EQ(pelmo::testing::run_pdis("trace.dat", "trace.out", std::ceil(dmax)), 0);
  pelmo::testing::write_known_part("known.pdb", trace, 129, 118, 129);
  pelmo::testing::UserAnswers a;
  a.input = "trace.out";
  a.loop = "12";
  a.contacts = {"117", ""};
  const auto r = pelmo::testing::run_in_process(tailgrow_program(), a.text(), true);
  const double seconds = r.seconds;
  ASSERT_EQ(r.status, 0) << r.screen;
  const RunState& m = *r.run;
  ASSERT_EQ(m.residues, 129);
  ASSERT_EQ(m.contact1, 117);
  ASSERT_EQ(m.contact2, 0);
  const double chi = pelmo::testing::caption_value(r.screen, "Final Chi against raw data");
  double shortest = 1e9;
  for (int i = 0; i < m.residues; ++i)
    for (int j = 0; j < i; ++j) shortest = std::min(shortest, distance(m.best.xyz, i, j));
  std::cout << "tailgrow known answer: chi " << chi << ", Rf " << std::sqrt(m.best.r2) << ", Dst "
            << m.best.his << ", Bnd " << m.best.bnd << ", Dis " << m.best.dis << ", Spr "
            << m.best.loc << ", Gyr " << m.best.per << ", shortest CA pair " << shortest
            << ", trials " << m.evaluations << ", " << seconds << " s\n";
  EXPECT_LE(chi, 1.5);
  const double contact_link = distance(m.best.xyz, 116, 117);
  EXPECT_GE(contact_link, 3.3);
  EXPECT_LE(contact_link, 4.3);
  for (int i = 117; i < 128; ++i) {
    const double link = distance(m.best.xyz, i, i + 1);
    EXPECT_GE(link, 3.3) << "link " << i + 1;
    EXPECT_LE(link, 4.3) << "link " << i + 1;
  }
  EXPECT_GE(shortest, 3.0);
}

}  // namespace
}  // namespace pelmo::tailgrow
