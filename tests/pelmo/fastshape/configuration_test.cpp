// The configuration: default radii and channels from the data, presets, the expert questions
// with their defaults, and the answer file replayed into the expert dialogue.
#include <gtest/gtest.h>

#include <sstream>

#include "class_commandline_arguments_impl.hpp"
#include "class_configuration_impl.hpp"
#include "class_log_impl.hpp"
#include "class_pdis_impl.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo::fastshape {
namespace {

pdis_file data_of(double dmax, double s_min, double s_max) {
  pdis_file file;
  file.dmax = dmax;
  file.curve = {{s_min, 1, 1, 1, 1}, {(s_min + s_max) / 2, 1, 1, 1, 1}, {s_max, 1, 1, 1, 1}};
  return file;
}

configuration initial(double dmax, double s_min, double s_max, const anisometry& shape) {
  commandline_arguments args;
  args.anisometry = shape;
  args.prefix = "run";
  configuration config;
  configuration_init(config, args, data_of(dmax, s_min, s_max));
  return config;
}

std::string block_of(const configuration& config) {
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    log run_log;
    configuration_log(config, run_log);
  }
  return out.str();
}

// Runs the expert dialogue on the answers; returns the screen.
std::string ask_expert_with(configuration& config, const std::string& answers) {
  std::istringstream in(answers);
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  configuration_ask_expert(config);
  return out.str();
}

TEST(FastshapeConfiguration, RadiiChannelsAndKnotsFromTheData) {
  struct row {
    double dmax, fast, slow;
  };
  for (const auto& r : {row{100, 3.6, 2.1}, row{50, 1.8, 1.0}, row{20, 1.0, 1.0}}) {
    configuration config = initial(r.dmax, 0.01, 0.5, anisometry_unknown);
    configuration_preset_fast(config);
    EXPECT_DOUBLE_EQ(config.atom_radius, r.fast) << r.dmax;
    configuration_preset_slow(config);
    EXPECT_DOUBLE_EQ(config.atom_radius, r.slow) << r.dmax;
  }
  configuration config = initial(100, 0.01, 0.5, anisometry_unknown);
  EXPECT_EQ(config.shannon_channels, 16);
  EXPECT_EQ(config.knots, 32);
  EXPECT_EQ(config.anisometry_weight, 0.0);
  EXPECT_EQ(config.prefix.size(), 256u);
  EXPECT_EQ(config.prefix.substr(0, 4), "run ");
  EXPECT_GE(config.seed, 0);
  EXPECT_EQ(config.center_weight, 9.999999747378752e-06);
  EXPECT_EQ(config.rg_weight, 0.0010000000474974513);
  EXPECT_EQ(config.looseness_weight, 0.009999999776482582);
  EXPECT_EQ(initial(100, 0.01, 0.5, anisometry_prolate).anisometry_weight, 0.5);
  configuration_apply_mode(config, mode_fast);
  EXPECT_EQ(config.harmonics, 15);
  EXPECT_EQ(config.schedule_factor, 0.8999999761581421);
  EXPECT_TRUE(config.weighting == weighting_emphasised_porod);
  configuration_apply_mode(config, mode_slow);
  EXPECT_EQ(config.max_iterations, 100000);
  EXPECT_EQ(config.schedule_factor, 0.949999988079071);
  EXPECT_EQ(config.knots, 32);  // presets leave the knots
  EXPECT_THROW(configuration_apply_mode(config, configuration_mode(9, "odd")), Failure);
  // A preset with more knots than the fit spline takes stops before the anneal.
  configuration wide = initial(2000, 0.01, 1.0, anisometry_unknown);
  EXPECT_GT(wide.knots, 500);
  try {
    configuration_apply_mode(wide, mode_fast);
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()), " Respline -E- # knots exceeds 500");
  }
}

TEST(FastshapeConfiguration, ExpertDefaultsFollowEarlierAnswers) {
  configuration config = initial(100, 0.01, 0.5, anisometry_unknown);
  config.seed = 77;
  // Radius, order, proportion 0.5, knots (default), weighting log, seed, steps, 50000
  // iterations, then the successes and the rest by default.
  const std::string screen = ask_expert_with(config, "\n\n0.5\n\nl\n\n\n50000\n\n\n\n\n\n\n");
  EXPECT_EQ(config.shannon_channels, 8);
  EXPECT_EQ(config.knots, 20);
  EXPECT_EQ(config.max_successes, 5000);
  EXPECT_EQ(config.min_successes, 50);
  EXPECT_EQ(config.seed, 77);
  EXPECT_DOUBLE_EQ(config.atom_radius, 2.1);
  EXPECT_EQ(config.schedule_factor, 0.95);
  EXPECT_TRUE(config.weighting == weighting_log);
  EXPECT_NE(screen.find("Looseness penalty weight? [0.0-...) (default: 0.100E-03) "),
            std::string::npos);
  EXPECT_NE(screen.find("Number of knots in the curve to fit? [1-?] (default: 20) "),
            std::string::npos);
  // The unknown anisometry skips the last question.
  EXPECT_EQ(screen.find("Anisometry penalty weight?"), std::string::npos);

  configuration few = initial(100, 0.01, 0.5, anisometry_oblate);
  few.seed = 5;
  const std::string small = ask_expert_with(few, "\n\n\n\n\n\n\n5\n\n\n\n\n\n\n\n");
  EXPECT_EQ(few.max_successes, 1);
  EXPECT_EQ(few.min_successes, 1);
  EXPECT_NE(small.find("Anisometry penalty weight? [0.0-...) (default: 0.500) "),
            std::string::npos);
}

TEST(FastshapeConfiguration, RefusedAnswersAreAskedAgain) {
  configuration config = initial(100, 0.01, 0.5, anisometry_unknown);
  config.seed = 1;
  // A radius below 1 (its default is recomputed), an order of 51, a proportion of 0, 600 knots,
  // a negative seed and a schedule factor of 1 are refused; a refused value becomes the shown
  // default, so the empty answer after 600 is refused too.
  const std::string screen = ask_expert_with(
      config, "0.5\n\n51\n20\n0\n1\n600\n\n32\nn\n-3\n7\n\n\n\n\n1.0\n0.9\n\n\n\n");
  EXPECT_DOUBLE_EQ(config.atom_radius, 2.1);
  EXPECT_EQ(config.harmonics, 20);
  EXPECT_EQ(config.curve_proportion, 1.0);
  EXPECT_EQ(config.knots, 32);
  EXPECT_TRUE(config.weighting == weighting_none);
  EXPECT_EQ(config.seed, 7);
  EXPECT_EQ(config.schedule_factor, 0.9);
  EXPECT_NE(screen.find("(default: 51) "), std::string::npos);
  // The refused 600 is shown as the next default, which the empty answer then refuses again,
  // so the knots question is asked three times.
  std::size_t asked = 0;
  for (auto at = screen.find("Number of knots"); at != std::string::npos;
       at = screen.find("Number of knots", at + 1)) {
    ++asked;
  }
  EXPECT_EQ(asked, 3u);
}

TEST(FastshapeConfiguration, AnswerFileReplaysTheExpertDialogue) {
  for (const auto& shape : {anisometry_prolate, anisometry_unknown}) {
    configuration fast = initial(100, 0.01, 0.5, shape);
    fast.seed = 123456;
    configuration_apply_mode(fast, mode_fast);
    const std::string answers = configuration_answer_text(fast);
    std::size_t lines = 0;
    for (char c : answers) lines += c == '\n';
    EXPECT_EQ(lines, 15u);
    configuration replay = initial(100, 0.01, 0.5, shape);
    ask_expert_with(replay, answers);
    EXPECT_EQ(block_of(replay), block_of(fast));
  }
  configuration config = initial(100, 0.01, 0.5, anisometry_prolate);
  config.seed = 42;
  configuration_apply_mode(config, mode_slow);
  EXPECT_EQ(configuration_answer_text(config),
            "2.10                          ! dummy atom radius\n"
            "20                            ! number of spherical harmonics\n"
            "1.00                          ! proportion of the curve to be fitted\n"
            "32                            ! number of supporting points/knots\n"
            "              emphasised porod! weighting function\n"
            "42                            ! initial random seed\n"
            "400                           ! maximum number of steps\n"
            "100000                        ! maximum number of iterations\n"
            "10000                         ! maximum number of successes\n"
            "50                            ! minimum number of successes\n"
            "0.950                         ! temperature scheduling factor\n"
            "0.100E-02                     ! Rg penalty weight\n"
            "0.100E-04                     ! center penalty weight\n"
            "0.100E-01                     ! looseness penalty weight\n"
            "0.500                         ! anisometry penalty weight\n");
}

}  // namespace
}  // namespace pelmo::fastshape
