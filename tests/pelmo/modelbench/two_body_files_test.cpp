// The two-body tools' files: answer lines, the homodimer's frame, the status file's verdict and
// texts, the Refine read-back, the fit table with its limits; Gauss-Jordan; the fit plot's
// ticks and labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fit_plot.hpp"
#include "gauss_jordan.hpp"
#include "placement.hpp"
#include "recording_window_services.hpp"
#include "subprocess.hpp"
#include "two_body_files.hpp"

namespace pelmo::modelbench {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// A scene of two bodies at start-up values: unit rotations, the given centres.
Scene two_bodies(Vec3 c1, Vec3 c2) {
  Scene s;
  set_start_values(s);
  s.nbody = 2;
  for (int b : {1, 2}) s.bodymat[b] = identity_matrix();
  s.bodycen[1] = c1;
  s.bodycen[2] = c2;
  s.bodycend[1] = {c1[0], c1[1], c1[2]};
  s.bodycend[2] = {c2[0], c2[1], c2[2]};
  // Each body is its centre entry alone.
  s.lastatom[1] = 1;
  s.lastatom[2] = 2;
  for (int j = 0; j < 3; ++j) s.atxyz[1][j] = c1[static_cast<std::size_t>(j)], s.atxyz[2][j] = c2[static_cast<std::size_t>(j)];
  s.datapath = "lyz.dat";
  s.fitfile = "lyz.fit";
  s.sunits = 1;
  s.frange = 0.65;
  s.afact1 = s.afact2 = 1.0;
  s.almfile1 = "  lyz";
  s.almfile2 = "frag ";
  s.angstep = 5.0;
  s.spacestep = 1.0;
  return s;
}

TEST(TwoBodyFiles, AnswerForms) {
  struct Case {
    double value;
    const char* expected;  // F11.4 by hand
  } cases[] = {{0.65, "     0.6500"}, {-3.25, "    -3.2500"}, {999999.99994, "999999.9999"},
               {1e6, "***********"}, {-100000.0, "***********"}};
  for (const Case& c : cases) EXPECT_EQ(fixed_answer(c.value), c.expected) << c.value;
  EXPECT_EQ(count_answer(1), "    1");
  EXPECT_EQ(std::stoi(free_answer(3)), 3);
  EXPECT_EQ(free_answer(3).front(), ' ');
  EXPECT_EQ(error_marker("duorefine2"), "  DUOREFINE2 --E-");
  EXPECT_EQ(answer_file_name(tool_word(3, true)), "symduo.cmd");
  EXPECT_EQ(status_file_name(tool_word(2, false)), "homoamp.err");
}

// An amplitude box names its file with or without the extension.
TEST(TwoBodyFiles, AmplitudeFileNamedWithOrWithoutItsExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"lysozyme", "lysozyme.alm"},       {"lysozyme00.alm", "lysozyme00.alm"},
      {" lyz00.ALM  ", "lyz00.ALM"},      {"body.flm", "body.flm.alm"},
      {".alm", ".alm.alm"},               {"run.alm.bak", "run.alm.bak.alm"}};
  for (const auto& [typed, file] : cases) EXPECT_EQ(amplitude_file_name(typed), file) << typed;
}

TEST(TwoBodyFiles, HeterodimerRefineFileWithStartValues) {
  Scene s = two_bodies({1, 2, 3}, {11, 2, 3});
  // A centre residue named by bodycen and the translation column changes nothing: the tools
  // get the centre entries.
  s.bodycen[2] = {14, -2, 8};
  at(s.bodymat[2], 1, 4) = 14;
  const TwoBodyGeometry g = two_body_geometry(s, heterodimer_mode);
  const auto lines = lines_of(refine_answers(s, g, refine_rotation_centre(s)));
  ASSERT_EQ(lines.size(), 21u);
  const std::vector<std::string> expected = {
      "lyz.fit",     "lyz.dat",     free_answer(1), "     0.6500", "lyz.alm",     "     1.0000",
      "frag.alm",    "     1.0000", "     0.0000",  "     0.0000", "     0.0000", "    10.0000",
      "     0.0000", "     0.0000", "    11.0000",  "     2.0000", "     3.0000", "     1.0000",
      "    1",       "     5.0000", "    2"};
  EXPECT_EQ(lines, expected);
}

TEST(TwoBodyFiles, PairampLinesAfterKnownTurns) {
  // Body 1 turned by 90° about z, body 2 by 90° about x: R1ᵀR2 maps x → y... by hand:
  // R1 = Rz(90), R2 = Rx(90); R1ᵀ(c2 − c1) with c2 − c1 = (0, 10, 0) is (10, 0, 0).
  Scene s = two_bodies({0, 0, 0}, {0, 10, 0});
  mrot(s.bodymat[1], 3, 3.1415926f / 2);
  mrot(s.bodymat[2], 1, 3.1415926f / 2);
  s.fitmode = heterodimer_mode;
  const auto lines = lines_of(compute_answers(s, two_body_geometry(s, heterodimer_mode)));
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "lyz.dat");
  EXPECT_EQ(lines[3], "lyz.alm");
  EXPECT_EQ(lines[5], "frag.alm");
  EXPECT_NEAR(std::stod(lines[10]), 10.0, 1e-4);
  EXPECT_NEAR(std::stod(lines[11]), 0.0, 1e-4);
  EXPECT_NEAR(std::stod(lines[12]), 0.0, 1e-4);
  EXPECT_EQ(lines[13], "lyz.fit");
  EXPECT_EQ(lines[14], "n");
}

TEST(TwoBodyFiles, PairampTurnAndShiftAgreeWithNumpy) {
  Scene s = two_bodies({3, -4, 5}, {20, 7, -9});
  s.fitmode = heterodimer_mode;
  s.iactive = 1;
  eulertomatrix(s, 0.3, 1.1, -0.7, 0, 0, 0);
  s.iactive = 2;
  eulertomatrix(s, 2.5, 0.4, 1.9, 0, 0, 0);
  const auto lines = lines_of(compute_answers(s, two_body_geometry(s, heterodimer_mode)));
  ASSERT_EQ(lines.size(), 15u);
  const std::string parameters = "relative_numpy.txt";
  {
    std::ofstream out(parameters);
    out.precision(9);
    for (int b : {1, 2})
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) out << at(s.bodymat[b], i, j) << ' ';
    for (int b : {1, 2})
      for (float c : centre_entry(s, b)) out << c << ' ';
    for (int k = 7; k <= 12; ++k) out << lines[static_cast<std::size_t>(k)] << '\n';
  }
  const pelmo::testing::ProcessRun run = pelmo::testing::run_process(
      "/usr/bin/python3", {std::string(PELMO_SOURCE_DIR) + "/tests/pelmo/modelbench/relative_numpy.py", parameters});
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  std::filesystem::remove(parameters);
}

TEST(TwoBodyFiles, HomodimerDistanceFromTheTwoFoldAxis) {
  struct Case {
    Vec3 centre;
    const char* line9;  // R = √(x² + z²) by hand
  } cases[] = {{{10, 5, 0}, "    10.0000"}, {{3, 0, 4}, "     5.0000"}, {{0, 7, 0}, "     0.0000"}};
  for (const Case& c : cases) {
    Scene s = two_bodies(c.centre, {0, 0, 0});
    s.fitmode = homodimer_mode;
    const auto lines = lines_of(compute_answers(s, two_body_geometry(s, homodimer_mode)));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[8], c.line9) << c.centre[0];
    EXPECT_EQ(lines[0], "lyz.fit");
    EXPECT_EQ(lines[9], " 1.0");
    const auto refine = lines_of(refine_answers(s, two_body_geometry(s, homodimer_mode), {}));
    ASSERT_EQ(refine.size(), 13u);
    EXPECT_EQ(refine[8], c.line9);
    EXPECT_EQ(refine[10], "    2");
    EXPECT_EQ(refine[12], "    5");
  }
}

TEST(TwoBodyFiles, SymmetricGroupKeepsItsFourCharacters) {
  Scene s = two_bodies({1, 2, 3}, {0, 0, 0});
  s.fitmode = symmetric_mode;
  for (const char* group : {"P2  ", "P222"}) {
    s.symgroup = group;
    const auto lines = lines_of(compute_answers(s, two_body_geometry(s, symmetric_mode)));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[5], group);
    EXPECT_EQ(lines[11], "     3.0000");
    const auto refine = lines_of(refine_answers(s, two_body_geometry(s, symmetric_mode), {}));
    ASSERT_EQ(refine.size(), 18u);
    EXPECT_EQ(refine[5], group);
    EXPECT_EQ(refine[16], "18");
    EXPECT_EQ(refine[17], "10");
  }
}

TEST(TwoBodyFiles, StatusVerdictAndResultTexts) {
  const std::vector<std::string> refine = {"duorefine", "duorefine2", "symduo"};
  EXPECT_TRUE(status_failed("  SYMDUO --E- Fatal error running the program", refine));
  EXPECT_TRUE(status_failed("  DUOREFINE2 --E-", refine));
  EXPECT_FALSE(status_failed(" Normal termination", refine));
  EXPECT_FALSE(status_failed("  PAIRAMP --E-", refine));

  const ResultTexts t =
      cut_result_texts("  Angles: 10. 20. 30.  Shift: 1.0 2.0 3.0  Chi: 1.23", 3);
  EXPECT_EQ(t.angles, std::string("Angles: 10. 20. 30.  ") + std::string(9, ' '));
  EXPECT_EQ(t.shift, std::string("Shift: 1.0 2.0 3.0  ") + std::string(10, ' '));
  EXPECT_EQ(t.chi.substr(0, 10), "Chi: 1.23 ");
  EXPECT_EQ(t.angles.size(), 30u);
  // A line without the labels gives blank texts, whatever an earlier line held.
  const ResultTexts none = cut_result_texts(" nothing here", 2);
  EXPECT_EQ(none.angles, std::string(30, ' '));
  EXPECT_EQ(none.shift, std::string(30, ' '));
  EXPECT_EQ(none.chi, std::string(30, ' '));
}

// The refinement programs' refusal by their contact test is known by its words, whatever
// the blanks before them; the hint names, for the homodimer, the shifts its Refine searched
// (two Space increments either way of R) and, in each mode, what to move and the menu steps
// that raise the Space increment and run Refine again.
TEST(TwoBodyFiles, ContactRefusalAndItsHint) {
  EXPECT_TRUE(is_contact_refusal("  No configuration passed the contact test: the subunits clash"));
  EXPECT_TRUE(is_contact_refusal(" No configuration passed the contact test"));
  EXPECT_FALSE(is_contact_refusal("  Error reading amplitudes file lyz.alm"));
  EXPECT_FALSE(is_contact_refusal(""));
  Scene s = two_bodies({3, 0, 4}, {0, 0, 0});
  s.spacestep = 1.5;
  s.symgroup = "P32 ";
  // The Space increment is set in the parameter panel, which opens only once the two-body
  // panel is finished; a symmetry item adds no body once the mates are taken away.
  const std::string farther = "or search farther: Finish, raise the Space increment in Commands, Parameters, and ";
  const struct {
    int mode;
    std::string hint;
  } cases[] = {
      {homodimer_mode, "Shifts from 2.00 to 8.00 were tried: move body 1 nearer the Y axis (its two-fold axis), " +
                           farther + "open Modelling, Homodimer again."},
      {symmetric_mode, "Move body 1 so that it touches its mates, or search farther: Finish, take the mates away "
                       "(Remove body), raise the Space increment in Commands, Parameters, and choose Multimer, "
                       "P32 Symmetry again."},
      {heterodimer_mode, "Move body 2 so that it touches body 1, " + farther + "open Modelling, Heterodimer again."},
  };
  for (const auto& c : cases) {
    s.fitmode = c.mode;
    EXPECT_EQ(contact_refusal_hint(s, two_body_geometry(s, c.mode)), c.hint) << c.mode;
  }
}

TEST(TwoBodyFiles, RefinedShiftAndAngles) {
  // symduo's ' Shift: ',3F8.3: a field of −100.123 beside another number.
  EXPECT_EQ(refined_shift("Shift:    1.000-100.123   2.500 ", symmetric_mode),
            (std::array<double, 3>{1.0, -100.123, 2.5}));
  EXPECT_EQ(refined_shift("Shift: 1.5 -2.25 3.0  ", heterodimer_mode),
            (std::array<double, 3>{1.5, -2.25, 3.0}));
  EXPECT_EQ(refined_shift("Shift:   22.50 ", homodimer_mode), (std::array<double, 3>{0, 0, 22.5}));
  EXPECT_EQ(refined_angles("  10.000 355.000-120.500   1.000   2.000   3.000   0.987", heterodimer_mode),
            (std::array<double, 3>{10.0, 355.0, -120.5}));
  EXPECT_EQ(refined_angles(" 1.5 2.5 3.5 20.0 0.9", homodimer_mode), (std::array<double, 3>{1.5, 2.5, 3.5}));
  // symduo's 7F8.3 with a negative angle next to its neighbour.
  EXPECT_EQ(refined_angles("  10.000 355.000-120.500  16.000   0.000   0.000   0.776", symmetric_mode),
            (std::array<double, 3>{10.0, 355.0, -120.5}));
}

TEST(TwoBodyFiles, FitTableColumnsRowsAndLimits) {
  FitTable three = read_fit_table("header\n0.1 10 11\n0.2, 0, 1e-3\n");
  ASSERT_TRUE(three.complete);
  ASSERT_EQ(three.columns.size(), 2u);
  EXPECT_EQ(three.s, (std::vector<double>{0.1, 0.2}));
  log_intensities(three);
  EXPECT_DOUBLE_EQ(three.columns[0][1], -16.0);  // log10 of 1e-16
  EXPECT_DOUBLE_EQ(three.columns[0][0], 1.0);
  const FitLimits l = fit_limits(three);
  EXPECT_DOUBLE_EQ(l.x_min, 0.1);
  EXPECT_DOUBLE_EQ(l.y_min, -16.0);
  EXPECT_NEAR(l.y_max, std::log10(11.0), 1e-15);

  EXPECT_EQ(read_fit_table("a\n1 2 3 4\n").columns.size(), 3u);
  EXPECT_FALSE(read_fit_table("only the first line\n").complete);
  EXPECT_FALSE(read_fit_table("h\n0.1 1 2\n0.2 x 3\n").complete);

  std::string wide = "h\n0.1";
  for (int j = 0; j < 22; ++j) (wide += ' ') += std::to_string(j + 1);
  EXPECT_EQ(read_fit_table(wide + "\n").columns.size(), 20u);
  std::string tall = "h\n";
  for (int i = 0; i < 2305; ++i) tall += std::to_string(i) + " 1 2\n";
  const FitTable t = read_fit_table(tall);
  EXPECT_TRUE(t.complete);
  EXPECT_EQ(t.s.size(), 2300u);

  // Equal s values: widened by a tenth of |s| + 1e-16 to each side.
  const FitLimits same = fit_limits(read_fit_table("h\n0.5 1 2\n0.5 1 2\n"));
  EXPECT_DOUBLE_EQ(same.x_min, 0.5 - 0.05);
  EXPECT_DOUBLE_EQ(same.x_max, 0.5 + 0.05);
}

TEST(GaussJordan, IdentityRowSwapAndZeroColumn) {
  std::array<float, 16> a = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::array<float, 16> b = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const auto identity = a, rhs = b;
  gaussj(a, 4, 4, b, 4, 4);
  EXPECT_EQ(a, identity);
  EXPECT_EQ(b, rhs);

  std::array<float, 16> p = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const auto permutation = p;
  b = rhs;
  gaussj(p, 4, 4, b, 4, 4);
  EXPECT_EQ(p, permutation);  // a swap is its own inverse
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(b[4 * j], rhs[4 * j + 1]);
    EXPECT_EQ(b[4 * j + 1], rhs[4 * j]);
  }

  // A general placement against its inverse: M·M⁻¹ = I.
  std::array<float, 16> m = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
  const auto original = m;
  std::array<float, 16> none{};
  gaussj(m, 4, 4, none, 0, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += original[4 * k + i] * m[4 * j + k];
      EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-6f);
    }

  ::testing::internal::CaptureStdout();
  std::array<float, 16> z = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  b = rhs;
  gaussj(z, 4, 4, b, 4, 4);
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find(singular_matrix_text), std::string::npos);
  bool finite = true;
  for (float v : z) finite = finite && std::isfinite(v);
  EXPECT_FALSE(finite);
}

TEST(FitPlot, CirclesFollowLogIntensityAgainstS) {
  pelmo::test::RecordingServices services;
  Bench bench(services);
  set_start_values(bench.scene);
  // s from 0 to 0.5, the intensity 10^(2 − 3 s²·10) with a fit 10 % above it.
  std::string text = "a first line\n";
  std::vector<double> s_values, logs;
  for (int k = 0; k <= 5; ++k) {
    const double s = 0.1 * k, l = 2.0 - 30.0 * s * s;
    s_values.push_back(s), logs.push_back(l);
    text += std::to_string(s) + " " + std::to_string(std::pow(10.0, l)) + " " +
            std::to_string(1.1 * std::pow(10.0, l)) + "\n";
  }
  ResultTexts texts;
  texts.chi = "Chi: 1.00";
  draw_fit(bench, read_fit_table(text), texts, FitDriver::compute);
  EXPECT_EQ(bench.scene.plotshown, 1);
  ASSERT_EQ(services.ellipses.size(), 6u);
  auto centre = [&](std::size_t k) {
    const PixelRect& b = services.ellipses[k].box;
    return std::pair<double, double>{(b.left + b.right) / 2.0, (b.top + b.bottom) / 2.0};
  };
  const auto [x0, y0] = centre(0);
  const auto [x5, y5] = centre(5);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(services.ellipses[k].rgb, palette_colour(9));
    EXPECT_FALSE(services.ellipses[k].filled);
    const auto [x, y] = centre(k);
    // Linear in s and in log10 I (y downward), each within a pixel of the span.
    EXPECT_NEAR((x - x0) / (x5 - x0), s_values[k] / s_values[5], 1.0 / (x5 - x0));
    EXPECT_NEAR((y - y0) / (y5 - y0), (logs[k] - logs[0]) / (logs[5] - logs[0]), 1.0 / (y5 - y0));
  }
  EXPECT_GT(y5, y0);
  auto shown = [&](const std::string& t) {
    return std::find(services.texts.begin(), services.texts.end(), t) != services.texts.end();
  };
  for (const char* t : {"s", fit_y_title, "0.00", "0.50", "Chi: 1.00"}) EXPECT_TRUE(shown(t)) << t;
}

TEST(FitPlot, TicksAndLabels) {
  struct Case {
    double low, high;
    std::vector<double> ticks;
    std::vector<std::string> labels;  // of the first and last tick, by hand from the rules
  } cases[] = {
      {0.0, 0.5, {0.0, 0.1, 0.2, 0.3, 0.4, 0.5}, {"0.00", "0.50"}},
      {0.0, 20.0, {0, 5, 10, 15, 20}, {"0.", "20."}},
      {-16.0, 2.0, {-15, -10, -5, 0}, {"-15.", "0."}},
      {-1.3, 2.7, {-1, 0, 1, 2}, {"-1.0", "2.0"}},
  };
  for (const Case& c : cases) {
    const AxisTicks t = tickformat(c.low, c.high);
    ASSERT_EQ(t.values.size(), c.ticks.size()) << c.low << " " << c.high;
    for (std::size_t i = 0; i < c.ticks.size(); ++i) EXPECT_NEAR(t.values[i], c.ticks[i], 1e-12);
    EXPECT_EQ(tick_label(t.values.front(), t), c.labels[0]);
    EXPECT_EQ(tick_label(t.values.back(), t), c.labels[1]);
  }
  EXPECT_EQ(tickformat(0.0, 0.5).width, 6);
  EXPECT_EQ(tickformat(0.0, 20.0).width, 4);
  // s from 0.0001 to 0.0005: the exponent −3 goes into the title.
  EXPECT_EQ(fit_axis_title(" s ", axis_exponent(0.0001, 0.0005)), "s*E-3");
  EXPECT_EQ(fit_axis_title("s", axis_exponent(0.0, 0.5)), "s");
}

}  // namespace
}  // namespace pelmo::modelbench
