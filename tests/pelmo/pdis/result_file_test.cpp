// The result file of pdis: each line kind against its exact text, asterisks on overflow, the
// headings of every job type, and a whole job's file read back by guinfit.
#include "result_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "alpha_search.hpp"
#include "console_capture.hpp"
#include "data_input.hpp"
#include "final_parameters.hpp"
#include "sphere_curve.hpp"
#include "subprocess.hpp"
#include "sys/format.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;
using pelmo::testing::console_text_of;

// Hands the writer the console as its unit, so that whatever it would put in a result file comes
// back as a string and no file is made.
std::string written(const std::function<void(int)>& write) {
  return console_text_of([&] { write(pelmo::console_output_unit); });
}

TEST(ResultFile, HeaderAndCriteriaTable) {
  // A fixed clock keeps the date line the same on every run.
  const pelmo::LocalClock clock{2026, 12, 19, 6, 30, 5, 0};
  EXPECT_EQ(written([&](int u) { write_result_header(u, clock); }),
            "\n           ####    P D I S   ---   Version 4.6                       ####\n\n" +
                std::string(50, ' ') + "Sat Dec 19 06:30:05 2026\n");
  Criteria c = default_criteria();
  for (int k = 0; k < criterion_count; ++k) {
    // The values and estimates all differ within their rows and are exact in binary, so a swapped
    // column shows and rounding plays no part. The other three rows of the table come from
    // default_criteria.
    c.rows[k].value = 0.5 + k;
    c.rows[k].estimate = 0.125 * k;
  }
  EXPECT_EQ(written([&](int u) { write_criteria_table(u, c); }),
            " Parameter    DISCRP    OSCILL    STABIL    SYSDEV    POSITV    VALCEN\n"
            " Weight        1.000     3.000     3.000     3.000     1.000     1.000\n"
            " Sigma         0.300     0.600     0.120     0.120     0.120     0.120\n"
            " Ideal         0.700     1.100     0.000     1.000     1.000     0.950\n"
            " Current       0.500     1.500     2.500     3.500     4.500     5.500\n"
            "                - - - - - - - - - - - - - - - - - - - - - - - - - \n"
            " Estimate      0.000     0.125     0.250     0.375     0.500     0.625\n");
}

TEST(ResultFile, FinalResultsLines) {
  FinalResults f;
  f.criteria = default_criteria();
  // 0.8125 is exact in binary and lies midway between two three-digit values; the expected 0.812
  // fixes that such a tie goes to the even digit.
  f.criteria.total = 0.8125;
  f.s_first = 0.0125;
  f.s_last = 0.5;
  f.rmin = 0;
  f.rmax = 60;
  // Numbers print with a leading zero before the point, so 2.5e-11 appears as 0.250E-10, one power
  // higher than in C++ notation.
  f.highest_alpha = 2.5e-11;
  f.job_type = 0;
  f.alpha = 8.6e-22;
  f.rg_reciprocal = 23.26;
  f.i0_reciprocal = 1.2626e10;
  // These points lie below the first measured s and have only a regularised intensity, so their
  // rows leave the three middle columns blank.
  f.small_s = {0.0, 0.00625};
  f.small_intensity = {1.2626e10, 1.26e10};
  // The five vectors from here on form the columns of one table and need equal lengths; here they
  // make a single row.
  f.s = {0.0125};
  f.j_exp = {1.25e10};
  f.error = {1.2e8};
  f.j_reg = {1.24e10};
  f.i_reg = {1.245e10};
  const std::string text = written([&](int u) { write_final_results(u, f); });
  // Cuts away the criteria table, which has its own test. If the text were missing, find would
  // give npos and substr would throw, so the test fails either way.
  const std::string tail = text.substr(text.find("\n\n  Angular"));
  const std::string head = "\n             ####            Final results            ####\n\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(tail,
            "\n\n  Angular   range    :     from    0.0125   to    0.5000\n"
            "  Real space range   :     from      0.00   to     60.00\n\n"
            "  Highest ALPHA (theor) :   0.250E-10                 JOB = 0\n"
            "  Current ALPHA         :   0.860E-21   Rg :  0.233E+02   I(0) :   0.126E+11\n\n"
            "           Total  estimate : 0.812  which is    A GOOD      solution\n\n"
            "      S          J EXP       ERROR       J REG       I REG\n\n"
            "  0.0000E+00                                      0.1263E+11\n"
            "  0.6250E-02                                      0.1260E+11\n"
            "  0.1250E-01  0.1250E+11  0.1200E+09  0.1240E+11  0.1245E+11\n");
}

TEST(ResultFile, DistributionHeadingsAndOverflow) {
  DistributionResults d;
  d.r = {0, 30};
  d.p = {0, 1.5e7};
  d.p_error = {0, 0};
  d.rg_reciprocal = 23.25;
  d.i0_reciprocal = 1.2626e10;
  d.rg_real = 23.2371;
  d.i0_real = 1.26e10;
  // Indexed by job type. Types 5 and 6 take a second line that carries rad56.
  const std::vector<std::string> firsts = {
      "           Distance distribution  function of particle  \n",
      "           Volume distribution function of hard spheres \n",
      "           Size (NUMBER*R**3) distribution function\n",
      "           Characteristic function of particle thickness\n",
      "           Distance distribution function of cross-section\n",
      "           Length distribution function of long cylinders \n"
      "                     with radius    0.250E+02\n",
      "           Surface distribution function of spherical shells\n"
      "                 with relative thickness     0.100E+00\n"};
  const std::vector<std::string> columns = {"R          P(R)      ERROR", "R     Volume(R)      ERROR",
                                            "R       Size(R)      ERROR", "R     GAMMAt(R)      ERROR",
                                            "R     GAMMAc(R)      ERROR", "H     Length(H)      ERROR",
                                            "R    Surface(R)      ERROR"};
  for (int job = 0; job <= 6; ++job) {
    d.job_type = job;
    // The power shows only in the heading of type 2, as the 3 in R**3.
    d.power = 3;
    // The same field is a radius for type 5 and a relative thickness for type 6, hence the two
    // values; the other headings do not print it.
    d.rad56 = job == 5 ? 25 : 0.1;
    const std::string text = written([&](int u) { write_distribution(u, d); });
    // The extra character is the newline that comes before every heading.
    EXPECT_EQ(text.substr(0, 1 + firsts[job].size()), "\n" + firsts[job]) << job;
    EXPECT_NE(text.find("\n\n\n       " + columns[job] + "\n\n  0.0000E+00  0.0000E+00  0.0000E+00\n"),
              std::string::npos)
        << job;
  }
  // The closing lines do not depend on the job type; d is still set to type 6 from the loop. Two
  // decimals turn 23.2371 into 23.24.
  EXPECT_NE(written([&](int u) { write_distribution(u, d); })
                .find("          Reciprocal space: Rg =   23.25     , I(0) =   0.1263E+11\n"
                      "     Real space: Rg =   23.24 +- 0.000  I(0) =   0.1260E+11 +-  0.0000E+00\n"),
            std::string::npos);
  // 123456.00 needs nine characters where seven are allowed, so the field fills with asterisks
  // instead of spilling into its neighbours.
  d.rg_real = 123456.0;  // too wide for F7.2
  EXPECT_NE(written([&](int u) { write_distribution(u, d); }).find("Rg = ******* +-"),
            std::string::npos);
}

}  // namespace

namespace {

// Splits a csv line of guinfit into its fields.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  // Quotes have no special meaning here, and a newline at the end of the line stays in the last
  // field.
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

TEST(ResultFile, WholeJobReadsBackThroughGuinfit) {
  using namespace pelmo::pdis::testing;
  const Curve curve = noisy_sphere_curve();
  SphereJob job = sphere_job(curve);
  const std::string out_name = "round-trip.out", dat_name = "round-trip.dat";
  // All writers below share this unit, and their calls follow the order of the lines in a real
  // result file. It must be closed before guinfit opens the file.
  constexpr int unit = 33;
  pelmo::open_unit(unit, out_name, {});
  Evaluation solution;
  SearchResult found;
  console_text_of([&] {
    write_result_header(unit, {2026, 12, 19, 6, 30, 0, 0});
    // Filled only because read_run needs a target: the call is made for the lines it writes to the
    // unit. The solution itself is computed from job.system, built from the same curve.
    DataSet data;
    std::string text = "Uniform sphere\n";
    for (std::size_t i = 0; i < curve.s.size(); ++i) {
      text += pelmo::format_text("(3E16.8)", {curve.s[i], curve.intensity[i], curve.sigma[i]}) +
              "\n";
    }
    read_run(text, 1, 0, data, unit);
    write_input_file_line(unit, input_file_line("sphere.dat", "", false));
    prepare_search(job.system, unit);
    SearchProgress screen;
    found = search_alpha(job.system, default_criteria(), standard_total_rule(), screen, unit);
    // Solves once more at the ALPHA found, so that p, fit and criteria all belong to that one
    // value.
    solution = solution_at(job.system, found.alpha, default_criteria(), standard_total_rule(), unit);
  });
  const WeightedSystem& system = job.system;
  const FinalParameters fp_values = final_parameters(job_monodisperse, system.grid, job.table,
                                                     solution.p, system.s, 1.0, 1.0,
                                                     solution.criteria.total);
  FinalResults f;
  f.criteria = solution.criteria;
  f.s_first = system.s.front();
  f.s_last = system.s.back();
  f.rmax = system.grid.rmax;
  // The same factor of 1000 over AMAX at which the solver's own test starts its ladder.
  f.highest_alpha = 1000 * system.amax;
  f.alpha = found.alpha;
  f.rg_reciprocal = fp_values.rg_reciprocal;
  f.i0_reciprocal = fp_values.i0_reciprocal;
  for (int k = 0; k < fp_values.small_angles.k; ++k) {
    f.small_s.push_back(fp_values.small_angles.s[k]);
    // The small-angle values are held as decimal logarithms, while the file shows intensities.
    f.small_intensity.push_back(std::pow(10.0, fp_values.log10_small[k]));
  }
  f.s = system.s;
  f.j_exp = system.intensity;
  f.error = system.sigma;
  f.j_reg = solution.fit;
  f.i_reg = fp_values.regularised_data;
  write_final_results(unit, f);
  DistributionResults d;
  // Knots are numbered from 1 to nreal, both ends included.
  for (int k = 1; k <= system.grid.nreal; ++k) d.r.push_back(system.grid.knot(k));
  d.p = solution.p;
  // No errors are evaluated in this test; the column still needs one entry per knot.
  d.p_error.assign(d.r.size(), 0.0);
  d.rg_reciprocal = fp_values.rg_reciprocal;
  d.i0_reciprocal = fp_values.i0_reciprocal;
  d.rg_real = fp_values.rg_real;
  d.i0_real = fp_values.i0_real;
  write_distribution(unit, d);
  pelmo::close_unit(unit);
  {
    // The enclosing braces close the stream, so the file is complete on disk before guinfit reads
    // it.
    std::ofstream dat(dat_name);
    dat << "The J EXP curve as the result file prints it\n";
    for (std::size_t i = 0; i < curve.s.size(); ++i) {
      // The same four decimals as in the result file's table. With more digits here the two fits
      // would start from slightly different numbers and could not be compared as text.
      dat << pelmo::format_text("(3E12.4)", {curve.s[i], curve.intensity[i], curve.sigma[i]}) << "\n";
    }
  }
  const std::string guinfit = std::string(PELMO_PROGRAM_DIR) + "/guinfit";
  const auto from_out = pelmo::testing::run_process(guinfit, {"-f", "csv", out_name});
  const auto from_dat = pelmo::testing::run_process(guinfit, {"-f", "csv", dat_name});
  ASSERT_EQ(from_out.exit_status, 0) << from_out.output << from_out.errors;
  ASSERT_EQ(from_dat.exit_status, 0) << from_dat.output << from_dat.errors;
  // Skips the csv heading; the data row follows the first newline.
  const std::string out_row = from_out.output.substr(from_out.output.find('\n') + 1);
  const std::string dat_row = from_dat.output.substr(from_dat.output.find('\n') + 1);
  const std::vector<std::string> a = fields_of(out_row), b = fields_of(dat_row);
  // Fields 1 to 6 are read below, so a shorter row has to stop the test here.
  ASSERT_GE(a.size(), 7u) << from_out.output;
  ASSERT_GE(b.size(), 7u) << from_dat.output;
  // The Guinier result of the file's J EXP curve: Rg, I(0) and the interval.
  for (std::size_t k = 1; k < 7; ++k) EXPECT_EQ(a[k], b[k]) << k << "\n" << out_row << dat_row;
  // A uniform sphere of radius R has a radius of gyration of sqrt(3/5) · R, for instance 23.24 for
  // R = 30. The 3 % leaves room for the noise in the curve and the limits of a Guinier fit.
  EXPECT_NEAR(std::stod(a[1]), std::sqrt(0.6) * sphere_radius, 0.03 * std::sqrt(0.6) * sphere_radius);
  // Reached only when no ASSERT has failed; otherwise both files stay behind and can be looked at.
  std::filesystem::remove(out_name);
  std::filesystem::remove(dat_name);
}

}  // namespace
