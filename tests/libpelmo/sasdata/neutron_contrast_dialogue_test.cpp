// Contrast set-up of a neutron model: the per-chain questions and their end on a negative
// answer, the D2O question asked again out of range, the explicit-hydrogen question only for
// undeuterated answers, the batch rule for /per, and the log captions.
#include "sasdata/neutron_contrast_dialogue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sys/units.hpp"

namespace pelmo {
namespace {

constexpr int log_unit = 33;

struct ContrastRun {
  NeutronContrast contrast;
  bool explicit_hydrogens = false;
  std::string screen, log;
};

ContrastRun run(const std::string& chains, bool dialogue, double per_key, const std::string& answers) {
  ContrastRun r;
  r.contrast.chains = chains;
  r.contrast.solvent_d2o = 1.0;
  // One log per test: ctest runs the tests of this folder side by side in one directory.
  const std::string log_name =
      std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log";
  EXPECT_EQ(open_unit(log_unit, log_name), 0);
  std::istringstream in(answers);
  std::ostringstream out;
  {
    ConsoleRedirect console(in, out);
    set_up_neutron_contrast(dialogue, per_key, log_unit, r.contrast, r.explicit_hydrogens);
  }
  close_unit(log_unit);
  std::ifstream log(log_name);
  r.log.assign(std::istreambuf_iterator<char>(log), {});
  r.screen = out.str();
  return r;
}

TEST(NeutronContrastDialogue, NegativeAnswerEndsTheChainQuestions) {
  // 0.5 for A, −1 for B: C and D are not asked; 0.5 > 0.001 skips the hydrogen question, so
  // the next answers go to the D2O fraction (1.5 refused, then 0.3) and to f.
  const ContrastRun r = run("ABCD", true, 0, "0.5\n-1\n1.5\n0.3\n0.2\n");
  EXPECT_EQ(r.contrast.deuteration, (std::vector<double>{0.5, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(r.contrast.solvent_d2o, 0.3);
  EXPECT_DOUBLE_EQ(r.contrast.nonexchanged_nh, 0.2);
  EXPECT_FALSE(r.explicit_hydrogens);
  EXPECT_EQ(r.screen.find("chain [C]"), std::string::npos);
  EXPECT_EQ(r.screen.find("explicit"), std::string::npos);
  EXPECT_EQ(r.screen.rfind(" Enter perdeuteration for individual chains \n"
                           " Typing negative number indicates that the  \n"
                           " rest of the molecule is protonated         \n", 0),
            0u);
  // The D2O question comes twice, the second time with the default 1.0.
  const std::size_t first = r.screen.find("D2O fraction in solvent (0<y<1)");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(r.screen.find("D2O fraction in solvent (0<y<1)", first + 1), std::string::npos);
  EXPECT_LT(r.screen.find("chain [B]"), first);
  EXPECT_LT(first, r.screen.find("Fraction of nonexchanged NH peptide"));
  // Every chain is logged in list order, then the D2O fraction.
  for (const char* caption : {"Perdeuteration, chain [A] (0<y<1)", "Perdeuteration, chain [D]",
                              "D2O fraction in solvent"}) {
    EXPECT_NE(r.log.find(caption), std::string::npos) << caption;
  }
  EXPECT_LT(r.log.find("chain [D]"), r.log.find("D2O fraction"));
}

TEST(NeutronContrastDialogue, ExplicitHydrogensOnlyForProtonatedAnswers) {
  // A blank chain identifier is asked with a blank between the brackets.
  const ContrastRun r = run(" B", true, 0, "0\n0.001\n\nY\n\n");
  EXPECT_NE(r.screen.find("Perdeuteration, chain [ ] (0<y<1)"), std::string::npos);
  EXPECT_NE(r.screen.find("Account for explicit hydrogens?"), std::string::npos);
  EXPECT_TRUE(r.explicit_hydrogens);
  EXPECT_NE(r.log.find("Explicit hydrogen/deuterium used\n"), std::string::npos);
  EXPECT_DOUBLE_EQ(r.contrast.solvent_d2o, 1.0);
  EXPECT_DOUBLE_EQ(r.contrast.nonexchanged_nh, 0.1);
}

TEST(NeutronContrastDialogue, BatchTakesPerWhenInZeroToOne) {
  struct Row {
    double per, expected;
  };
  for (const Row& row : {Row{1.5, 0}, Row{0, 0}, Row{-0.2, 0}, Row{1, 1}, Row{0.4, 0.4}}) {
    const ContrastRun r = run("AB", false, row.per, "");
    EXPECT_EQ(r.contrast.deuteration, (std::vector<double>{row.expected, row.expected}))
        << row.per;
    EXPECT_DOUBLE_EQ(r.contrast.nonexchanged_nh, 0.1);
    EXPECT_EQ(r.screen, "");
  }
}

TEST(NeutronContrastDialogue, PredictionParameters) {
  struct Row {
    bool dialogue, dro_given;
    std::string answers;
    double contrast, radius, volume;
    const char* where;
  };
  const Row rows[] = {
      {false, false, "", 0.6404, 1.6, 18000, "batch: 0.1·ρs, r̄ and V_d"},
      {false, true, "", 0.2, 1.6, 18000, "batch with /dro 0.2"},
      {true, false, "0.3\n1.7\n\n", 0.3, 1.7, 18000, "dialogue: V_ex kept"},
  };
  for (const Row& row : rows) {
    ASSERT_EQ(open_unit(log_unit, "neutron_prediction.log"), 0);
    std::istringstream in(row.answers);
    std::ostringstream out;
    NeutronPrediction p;
    {
      ConsoleRedirect console(in, out);
      p = set_up_neutron_prediction(row.dialogue, log_unit, 6.404, row.dro_given, 0.2, 1.6, 18000);
    }
    close_unit(log_unit);
    EXPECT_DOUBLE_EQ(p.shell_contrast, row.contrast) << row.where;
    EXPECT_DOUBLE_EQ(p.atomic_radius, row.radius) << row.where;
    EXPECT_DOUBLE_EQ(p.excluded_volume, row.volume) << row.where;
    EXPECT_NEAR(p.atomic_volume, 4.0 / 3.0 * 3.141592653589793 * std::pow(row.radius, 3), 1e-9);
    EXPECT_NEAR(p.volume_shown, 18000 * row.radius / 1.6, 1e-9) << row.where;
    EXPECT_NE(out.str().find("Average atomic volume"), std::string::npos);
    std::ifstream log("neutron_prediction.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(logged.rfind(" \n -- No data fitting, parameters entered manually --\n \n", 0), 0u);
    std::size_t at = 0;
    for (const char* caption : {"Contrast of the solvation shell", "Average atomic radius",
                                "Excluded Volume", "Solvent density", "Average atomic volume"}) {
      const std::size_t next = logged.find(caption, at);
      EXPECT_NE(next, std::string::npos) << caption;
      at = next;
    }
  }
}

}  // namespace
}  // namespace pelmo
