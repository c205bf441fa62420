// Data input of pdis: the data block and its edge cases as small fixtures, the omitted points,
// the measured conalbumin curve with its screen lines, the preparation steps (errors, joining,
// angular units, job factor, normalisation), and the whole chain on the noisy sphere curve read
// from a file: the search alone finds p(r), Rg and I(0), which the Guinier estimates confirm.
#include "data_input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "alpha_search.hpp"
#include "console_capture.hpp"
#include "final_parameters.hpp"
#include "guinfit_entry.hpp"
#include "sasdata/guinier_porod.hpp"
#include "sphere_curve.hpp"
#include "sys/format.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;
using pelmo::testing::console_text_of;

struct BlockCase {
  const char* name;
  std::string text;
  int nskip1;
  std::vector<double> s;  // the points kept, in order
  const char* source;
};

TEST(DataInput, BlockEdgeCases) {
  // Before a block has started, a lower s drops the line before it, as 0.5 goes when 0.2 follows.
  // Once it has started, a lower s is kept and sorted in, as 0.01 after 0.3. In skip-blank the
  // three skipped lines are 0.1, the blank one and 0.2, so the data begin at 0.3.
  const std::vector<BlockCase> cases = {
      {"header", "T\nq I err\n\n0.1 5 1\n0.2 4 1\n0.3 3 1\n", 0, {0.1, 0.2, 0.3},
       "header and blank lines skipped"},
      {"descending", "T\n0.5 1\n0.2 1\n0.3 1\n0.4 1\n", 0, {0.2, 0.3, 0.4},
       "the descending line is dropped"},
      {"negative-after", "T\n0.1 5\n0.2 4\n0.3 3\n0.01 -5\n", 0, {0.01, 0.1, 0.2, 0.3},
       "negative I kept once the block started (and sorted)"},
      {"negative-before", "T\n0.01 -5\n0.1 5\n0.2 4\n0.3 3\n", 0, {0.1, 0.2, 0.3},
       "negative I before the start drops the candidate"},
      {"zero-end", "T\n0.1 5\n0.2 4\n0.3 3\n0.4 2\n0 0\n0.5 1\n", 0, {0.1, 0.2, 0.3, 0.4},
       "s = 0, I = 0 ends the data"},
      {"skip-blank", "T\n0.1 5\n\n0.2 4\n0.3 3\n0.4 2\n0.5 1\n0.6 1\n", 3, {0.3, 0.4, 0.5, 0.6},
       "a blank line counts as a skipped line"},
      {"text-end", "T\n0.1 5 1 9\n0.2 4 1\n0.3 3 1\nend of data\n0.4 2\n", 0, {0.1, 0.2, 0.3},
       "a text line ends the block; extra columns ignored"},
  };
  for (const BlockCase& c : cases) {
    DataSet data;
    // Starting from unreadable makes a case fail if the call leaves the status unset.
    RunStatus status = RunStatus::unreadable;
    console_text_of([&] { status = read_run(c.text, 1, c.nskip1, data, pelmo::console_output_unit); });
    ASSERT_EQ(status, RunStatus::points) << c.name;
    EXPECT_EQ(data.s, c.s) << c.name << ": " << c.source;
  }
}

TEST(DataInput, RunsWithoutDataAndTheMessages) {
  DataSet data;
  std::string text = console_text_of([&] {
    EXPECT_EQ(read_run("Title\n0.1 5\n0.2 4\n", 1, 0, data, pelmo::console_output_unit),
              RunStatus::no_data);
  });
  EXPECT_EQ(text, " Run title:  Title\n Run title:  Title\n"
                  "           ===    Run No   1   ===\n\n\n"
                  " No data found on the first data file.\n");
  // Skips that leave fewer than three points: no data.
  console_text_of([&] {
    // Four points less the two skipped leave two, below the minimum of three.
    EXPECT_EQ(read_run("T\n0.1 5\n0.2 4\n0.3 3\n0.4 2\n", 1, 2, data, pelmo::console_output_unit),
              RunStatus::no_data);
  });
  EXPECT_EQ(data.points(), 0);
  // A long title is cut at 78 characters in all.
  const std::string title(100, 'x');
  text = console_text_of([&] {
    read_run(title + "\n0.1 5\n0.2 4\n0.3 3\n", 1, 0, data, pelmo::console_output_unit);
  });
  // The label takes 13 characters, so 65 of the title's 100 fit into 78; the 79th character
  // compared is the newline.
  EXPECT_EQ(text.substr(0, 79), " Run title:  " + std::string(65, 'x') + "\n");
  EXPECT_NE(text.find(" Number of points in the run is    3\n"), std::string::npos);
}

TEST(DataInput, CapacityWarning) {
  std::string text = "T\n";
  for (int i = 1; i <= 2100; ++i) text += std::to_string(0.001 * i) + " 1.0\n";
  DataSet data;
  const std::string screen =
      console_text_of([&] { read_run(text, 1, 0, data, pelmo::console_output_unit); });
  // The last 52 of the 2100 lines lie past the capacity and are left out; the run is still usable.
  EXPECT_EQ(data.points(), 2048);
  EXPECT_NE(screen.find(" PDIS --W- Capacity reached, 2048 points kept; the file holds more.\n"),
            std::string::npos);
}

TEST(DataInput, EndPointsOfOneAndTwoRuns) {
  DataSet one;
  console_text_of([&] { read_run("T\n0.1 5\n0.2 4\n0.3 3\n0.4 2\n0.5 1\n0.6 1\n", 1, 0, one, 6); });
  std::string text = console_text_of([&] { EXPECT_TRUE(omit_end_points(one, 2, pelmo::console_output_unit)); });
  EXPECT_EQ(one.s, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
  EXPECT_EQ(text, " Number of points omitted at the end:           2\n"
                  " Total number of input data points read is    4\n"
                  " Angular range as read: from  0.10000   to  0.40000\n");
  // Four points are left, and omitting one more would leave three. A single run refuses that,
  // although read_run accepts three points and a second run may be cut to three, as with nskip2 =
  // 2 below.
  console_text_of([&] { EXPECT_FALSE(omit_end_points(one, 1, pelmo::console_output_unit)); });
  // Run 2 in file order with NSKIP2 1 is sorted after the removal; with 2 before it.
  for (int nskip2 : {1, 2}) {
    // With 1, the last line of the file (0.7) goes and the rest is sorted. With 2, sorting comes
    // first, so 0.6 and 0.7 go and 0.45 stays; cutting in file order would take 0.45 and 0.7 and
    // leave 0.3, 0.5, 0.6.
    DataSet two;
    console_text_of([&] {
      read_run("T\n0.1 5\n0.2 4\n0.3 3\n0.4 2\n", 1, 0, two, 6);
      read_run("U\n0.3 3\n0.5 2\n0.6 1\n0.45 2\n0.7 1\n", 2, 0, two, 6);
      EXPECT_TRUE(omit_end_points(two, nskip2, 6));
    });
    // first is the number of points in run 1 and so the index where run 2 begins.
    const std::vector<double> run2(two.s.begin() + two.first, two.s.end());
    const std::vector<double> expected =
        nskip2 == 1 ? std::vector<double>{0.3, 0.45, 0.5, 0.6} : std::vector<double>{0.3, 0.45, 0.5};
    EXPECT_EQ(run2, expected) << nskip2;
  }
  // A second run left with fewer than three points is dropped.
  DataSet short_second;
  console_text_of([&] {
    read_run("T\n0.1 5\n0.2 4\n0.3 3\n0.4 2\n", 1, 0, short_second, 6);
    read_run("U\n0.3 3\n0.5 2\n0.6 1\n", 2, 0, short_second, 6);
    EXPECT_TRUE(omit_end_points(short_second, 1, 6));
  });
  // Three points less one leave two, so run 2 goes, yet the call returns true because run 1 is
  // still usable.
  EXPECT_FALSE(short_second.two_runs());
}

TEST(DataInput, ConalbuminCurve) {
  const std::string shared = std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat";
  DataSet data;
  RunStatus status = RunStatus::unreadable;
  const std::string text = console_text_of([&] {
    status = read_run_file(shared, 1, 0, data, pelmo::console_output_unit);
    // Called even with nothing to omit, because it prints the total and the angular range; with 0
    // the line about omitted points is left out.
    omit_end_points(data, 0, pelmo::console_output_unit);
  });
  ASSERT_EQ(status, RunStatus::points);
  EXPECT_EQ(data.points(), 395);
  EXPECT_EQ(text,
            " Run title:  Conalbumin in solution, SANS, SANS2D (SasView test data, BSD-3-cl\n"
            " Run title:  Conalbumin in solution, SANS, SANS2D (SasView test data, BSD-3-cl\n"
            "           ===    Run No   1   ===\n\n\n"
            " Number of points in the run is  395\n"
            " Total number of input data points read is  395\n"
            " Angular range as read: from  0.00550   to  0.39950\n");
}

TEST(DataPreparation, ErrorsJoiningUnitsFactorAndNormalisation) {
  DataSet data;
  for (int i = 1; i <= 600; ++i) {
    data.s.push_back(0.001 * i);
    data.intensity.push_back(1000.0 / i);
    data.sigma.push_back(i == 7 ? 0.0 : 1.0);
  }
  data.first = 600;
  ParameterTable table;
  // One answer for each step that asks: 5 percent for the errors, then angular unit 3. The steps
  // must run in this order, or they would take each other's answers.
  std::istringstream in("5\n3\n");
  std::ostringstream out;
  {
    pelmo::ConsoleRedirect redirect(in, out);
    complete_errors(table, data, pelmo::console_output_unit);
    join_dense_points(data, pelmo::console_output_unit);
    EXPECT_EQ(apply_angular_units(table, data, pelmo::console_output_unit), 3);
  }
  // The zero σ was at index 6. Joining puts indices 6 and 7 into point 3, whose σ must be positive
  // once the errors are completed.
  EXPECT_DOUBLE_EQ(data.sigma[6 / 2] > 0 ? 1.0 : 0.0, 1.0);
  EXPECT_EQ(data.points(), 300);  // joined in pairs
  // The first pair, 0.001 and 0.002, has the mean 0.0015, which unit 3 then multiplies by 2π.
  EXPECT_NEAR(data.s[0], 0.0015 * 6.2831852, 1e-15);
  const std::string text = out.str();
  EXPECT_NE(text.find(" Warning: standard deviations are not fully specified \n"),
            std::string::npos);
  EXPECT_NE(text.find("\n Constant relative error  5.00 percent is taken\n\n"), std::string::npos);
  EXPECT_NE(text.find(" *** Input data points joined to optimize the performance \n"),
            std::string::npos);
  EXPECT_NE(text.find("          To optimize the performance, some input data points \n"
                      "           have been joined. New number of points equals to 300\n\n"),
            std::string::npos);
  EXPECT_NE(text.find(" Angular units have been multiplied by     6.283\n"), std::string::npos);
  EXPECT_DOUBLE_EQ(angular_factor(2), 0.1);
  EXPECT_DOUBLE_EQ(angular_factor(4), 0.62831852);
  EXPECT_EQ(input_file_line("a.dat", "b.dat", true), " Input file(s) : a.dat + b.dat");
  EXPECT_EQ(input_file_line(std::string(100, 'n'), "", false).size(), 78u);
  // JOBTYP 3 with s(1) = 0: the first point takes I(2) and σ = 1e5·I(2).
  DataSet slab;
  slab.s = {0, 0.1, 0.2};
  slab.intensity = {5, 100, -3};
  slab.sigma = {1, 1, 1};
  slab.first = 3;
  apply_job_factor(job_flat, 0, slab);
  EXPECT_DOUBLE_EQ(slab.intensity[1], 100 * 0.01);
  EXPECT_DOUBLE_EQ(slab.intensity[2], 1e-20);  // negative becomes 1e-20
  EXPECT_DOUBLE_EQ(slab.intensity[0], slab.intensity[1]);
  EXPECT_DOUBLE_EQ(slab.sigma[0], 1e5 * slab.intensity[1]);
  EXPECT_DOUBLE_EQ(normalise(slab), 1.0);
  DataSet rod;
  rod.s = {0.1, 0.2};
  rod.intensity = {10, 20};
  rod.sigma = {1, 2};
  rod.first = 2;
  // The rod job multiplies by s, giving 10 · 0.1 = 1 and 20 · 0.2 = 4. normalise returns the
  // largest value, 4, and divides σ by it too, so the first σ becomes 0.1 / 4 = 0.025.
  apply_job_factor(job_rods, 0, rod);
  EXPECT_DOUBLE_EQ(rod.intensity[1], 4);
  EXPECT_DOUBLE_EQ(normalise(rod), 4);
  EXPECT_DOUBLE_EQ(rod.sigma[0], 0.1 / 4);
}

TEST(DataToSolution, SphereCurveFromAFile) {
  using namespace pelmo::pdis::testing;
  const Curve curve = noisy_sphere_curve();
  {
    std::ofstream file("sphere-curve.dat");
    file << "Uniform sphere, R = 30 A, 1 % noise\n";
    for (std::size_t i = 0; i < curve.s.size(); ++i) {
      file << pelmo::format_text("(3E16.8)", {curve.s[i], curve.intensity[i], curve.sigma[i]})
           << "\n";
    }
  }
  DataSet data;
  console_text_of([&] {
    ASSERT_EQ(read_run_file("sphere-curve.dat", 1, 0, data, 6), RunStatus::points);
    ASSERT_TRUE(omit_end_points(data, 0, 6));
  });
  // From here data is scaled to a maximum of 1. Keep imax: final_parameters needs it for I(0), and
  // p is multiplied by it before the comparison with the exact distribution.
  const double imax = normalise(data);
  SphereJob job = sphere_job({data.s, data.intensity, data.sigma});
  SearchProgress screen;
  Evaluation solution;
  console_text_of([&] {
    prepare_search(job.system, 6);
    const SearchResult found =
        search_alpha(job.system, default_criteria(), standard_total_rule(), screen, 6);
    // The search supplies alpha; the solution is then evaluated at that value with the same
    // criteria and total rule.
    solution = solution_at(job.system, found.alpha, default_criteria(), standard_total_rule(), 6);
  });
  const FinalParameters f = final_parameters(job_monodisperse, job.system.grid, job.table,
                                             solution.p, data.s, imax, 1.0,
                                             solution.criteria.total);
  // For a uniform sphere Rg² = 3R²/5, so R = 30 Å gives Rg ≈ 23.2 Å; at unit contrast I(0) is the
  // volume squared.
  const double rg = std::sqrt(0.6) * sphere_radius, i0 = sphere_volume * sphere_volume;
  double p_max = 0;
  for (int k = 1; k <= 101; ++k) p_max = std::max(p_max, sphere_distribution(job.system.grid.knot(k)));
  for (int k = 1; k <= 101; ++k) {
    // The tolerance is a share of the maximum, not of the local value, because p(r) falls to zero
    // at both ends. Knots count from 1, solution.p from 0.
    EXPECT_NEAR(imax * solution.p[k - 1], sphere_distribution(job.system.grid.knot(k)),
                0.03 * p_max);
  }
  EXPECT_NEAR(f.rg_reciprocal, rg, 0.01 * rg);
  EXPECT_NEAR(f.rg_real, rg, 0.01 * rg);
  EXPECT_NEAR(f.i0_reciprocal, i0, 0.01 * i0);
  EXPECT_NEAR(f.i0_real, i0, 0.01 * i0);
  // The Guinier estimates of the same curve. For a sphere, ln I falls below the Guinier line by
  // 0.00286·(sR)⁴, so a fit up to sRg = 1.3 reads Rg about 2 % high (measured: estrg +2.4 %,
  // guinfit +2.1 %); the bound is 3 %.
  int nrg = 0;
  double g_rg = 0, g_rg_sigma = 0, g_i0 = 0, g_i0_sigma = 0, probability = 0;
  console_text_of([&] {
    // Takes the curve as generated, not the normalised data, since its I(0) is compared with
    // f.i0_real, which is on the original scale.
    pelmo::estrg(static_cast<int>(curve.s.size()), curve.s, curve.intensity, curve.sigma, nrg, 0,
                 g_rg, g_rg_sigma, g_i0, g_i0_sigma, probability);
  });
  EXPECT_NEAR(g_rg, f.rg_real, 0.03 * f.rg_real);
  EXPECT_NEAR(g_i0, f.i0_real, 0.02 * f.i0_real);
  double e_rg = 0, e_sigma = 0, e_i0 = 0, quality = 0;
  std::int32_t first = 0, last = 0;
  pelmo::guinfit::guinfit(static_cast<std::int32_t>(curve.s.size()), curve.s.data(),
                          curve.intensity.data(), curve.sigma.data(), &e_rg, &e_sigma, &e_i0,
                          &first, &last, &quality, nullptr, nullptr);
  EXPECT_NEAR(e_rg, f.rg_reciprocal, 0.03 * f.rg_reciprocal);
  EXPECT_NEAR(e_i0, f.i0_reciprocal, 0.02 * f.i0_reciprocal);
}

}  // namespace

namespace {

TEST(DataInput, SkipQuestionsRefuseNegativeCounts) {
  ParameterTable table;
  // The first question uses up -2, x and 3, refusing the first two; the empty line answers the
  // second question with its default, 0.
  std::istringstream in("-2\nx\n3\n\n");
  std::ostringstream out;
  int first = 0, second = 0;
  {
    pelmo::ConsoleRedirect redirect(in, out);
    first = ask_skip(table, "NSKIP1");
    second = ask_skip(table, "NSKIP2");
  }
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 0);
  // The default 0 is offered at first but gone from the prompt once an answer has been refused.
  // The second question starts afresh with its own default.
  EXPECT_EQ(out.str(),
            " No of start points to skip            [ 0           ] : "
            " Invalid input parameter  NSKIP1 \n"
            " No of start points to skip                            : "
            " Invalid input parameter  NSKIP1 \n"
            " No of start points to skip                            : "
            " No of end points to omit              [ 0           ] : ");
  const std::string line = console_text_of(
      [] { write_input_file_line(pelmo::console_output_unit, " Input file(s) : a.dat  "); });
  // The blanks at the end of the given text are trimmed.
  EXPECT_EQ(line, "   *******    Input file(s) : a.dat\n");
}

}  // namespace
