// The search for ALPHA, the final parameters and the error estimates of pdis on the noisy
// sphere curve: the chosen solution against the analytic p(r), Rg = √(3/5)R and I(0) = V² in
// both spaces, the Guinier estimates of the same curve, the Monte-Carlo errors against linear
// propagation; and the edge cases of the search, the small-angle grid, esterr and rgyri0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <fstream>
#include <sstream>

#include "alpha_search.hpp"
#include "error_estimation.hpp"
#include "final_parameters.hpp"
#include "sphere_curve.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;
using namespace pelmo::pdis::testing;

// A result unit that keeps what the search writes.
class ResultFile {
 public:
  // Each ResultFile uses this same unit, so two of them must not be alive at once; every test here
  // creates just one.
  static constexpr int unit = 31;
  explicit ResultFile(const std::string& name) : name_(name) { pelmo::open_unit(unit, name_, {}); }
  ~ResultFile() {
    // A test that called text() has already closed the unit, so the close runs a second time here,
    // before the file is removed.
    pelmo::close_unit(unit, true);
    std::filesystem::remove(name_);
  }
  // What was written, once the file is closed (a file written anew takes its name then).
  std::string text() {
    // Closing comes first, so that the reader opens a complete file by its name. Nothing can be
    // written to the unit afterwards, so text() belongs after the last solver call.
    pelmo::close_unit(unit);
    std::ifstream in(name_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  std::string name_;
};

// Keeps the job beside its results, because solution.p has meaning only on the knots of
// job.system.grid.
struct Searched {
  SphereJob job;
  SearchResult search;
  Evaluation solution;
  FinalParameters final_values;
};

// Runs the whole chain in its required order: prepare_search, then search_alpha for ALPHA, then
// solution_at to solve once more at that ALPHA, then final_parameters on the resulting p(r).
// Console output is captured and dropped, and the result file is removed on return.
Searched searched_sphere(const std::string& file) {
  Searched result{sphere_job(noisy_sphere_curve()), {}, {}, {}};
  ResultFile out(file);
  SearchProgress screen;
  const Criteria controls = default_criteria();
  pelmo::testing::console_text_of([&] {
    prepare_search(result.job.system, out.unit);
    result.search = search_alpha(result.job.system, controls, standard_total_rule(), screen, out.unit);
    result.solution = solution_at(result.job.system, result.search.alpha, controls,
                                  standard_total_rule(), out.unit);
  });
  result.final_values = final_parameters(job_monodisperse, result.job.system.grid,
                                         result.job.table, result.solution.p,
                                         result.job.system.s, 1.0, 1.0,
                                         result.solution.criteria.total);
  return result;
}

TEST(AlphaSearch, ChoosesAnAlphaThatRecoversTheSphere) {
  const Searched sphere = searched_sphere("search-sphere.out");
  EXPECT_TRUE(sphere.search.bracketed);
  const RealSpaceGrid& grid = sphere.job.system.grid;
  double p_max = 0;
  // Knots are numbered from 1 while p is indexed from 0, hence knot(k) beside p[k - 1] below. The
  // tolerance is 3% of the peak rather than of the local value, since p(r) falls to 0 at both ends
  // and a relative limit could not be met there.
  for (int k = 1; k <= grid.nreal; ++k) p_max = std::max(p_max, sphere_distribution(grid.knot(k)));
  for (int k = 1; k <= grid.nreal; ++k) {
    EXPECT_NEAR(sphere.solution.p[k - 1], sphere_distribution(grid.knot(k)), 0.03 * p_max) << k;
  }
  const double rg = std::sqrt(0.6) * sphere_radius, i0 = sphere_volume * sphere_volume;
  const FinalParameters& f = sphere.final_values;
  EXPECT_NEAR(f.rg_reciprocal, rg, 0.01 * rg);
  EXPECT_NEAR(f.i0_reciprocal, i0, 0.01 * i0);
  EXPECT_NEAR(f.rg_real, rg, 0.01 * rg);
  EXPECT_NEAR(f.i0_real, i0, 0.01 * i0);
  EXPECT_GE(f.grade, 4);
}

TEST(AlphaSearch, ResultFileRowsAndTheSolutionLine) {
  SphereJob job = sphere_job(noisy_sphere_curve(120), 41);
  ResultFile out("search-rows.out");
  SearchProgress screen;
  std::string screen_text = pelmo::testing::console_text_of([&] {
    prepare_search(job.system, out.unit);
    const SearchResult found =
        search_alpha(job.system, default_criteria(), standard_total_rule(), screen, out.unit);
    solution_at(job.system, found.alpha, default_criteria(), standard_total_rule(), out.unit);
  });
  const std::string text = out.text();
  // Position 0, not mere presence: the result file has to open with this line, so anything written
  // to the unit ahead of it fails the test.
  EXPECT_EQ(text.find("\n          Highest ALPHA is found to be "), 0u);
  EXPECT_NE(text.find("\n     Alpha    Discrp  Oscill  Stabil  Sysdev  Positv  Valcen    Total   \n"),
            std::string::npos);
  EXPECT_NE(text.find("\n          ***  Golden section search to maximize estimate ***\n"),
            std::string::npos);
  // The solution's row, then two empty lines.
  EXPECT_EQ(text.substr(text.size() - 3), "\n\n\n");
  EXPECT_NE(screen_text.find(" Evaluating stabilizer matrix. Please wait ...\n"), std::string::npos);
  EXPECT_NE(screen_text.find("          Evaluating grid of estimates. Please wait ...\n"),
            std::string::npos);
  EXPECT_NE(screen_text.find(" ***  The ALPHA value is found to be "), std::string::npos);
}

TEST(AlphaSearch, MonotoneTotalTakesTheBestGridValueWithTheWarning) {
  SphereJob job = sphere_job(noisy_sphere_curve(120), 41);
  ResultFile out("search-monotone.out");
  SearchProgress screen;
  // A rule that rises as ALPHA falls: the best is the smallest grid value.
  double smallest = 0;
  int calls = 0;
  // The call counter adds 0.001 per evaluation, so a later grid point gains on an earlier one; the
  // grid runs downwards from 1000·AMAX, so later means a smaller ALPHA. A discrepancy that is not
  // positive scores 0.
  const TotalRule falling_alpha = [&](Criteria& c, std::span<const double>) {
    ++calls;
    return c.rows[discrp].value > 0 ? 1.0 / (1 + c.rows[stabil].value) + 1e-3 * calls : 0.0;
  };
  SearchResult found;
  const std::string text = pelmo::testing::console_text_of([&] {
    prepare_search(job.system, out.unit);
    found = search_alpha(job.system, default_criteria(), falling_alpha, screen, out.unit);
  });
  // The grid starts at 1000·AMAX and takes 30 steps of a factor 0.2, ending near 1.07e-18·AMAX.
  // The factor has to be the single-precision 0.2: it is about 1.5e-8 too large, which grows to
  // 4.5e-7 over 30 steps, far outside the 1e-9 tolerance below.
  smallest = 1000 * job.system.amax * std::pow(static_cast<double>(0.2f), 30);
  EXPECT_FALSE(found.bracketed);
  EXPECT_NEAR(found.alpha, smallest, 1e-9 * smallest);
  // The first point plus 30 steps. A golden section search would add evaluations, so 31 also shows
  // that none followed.
  EXPECT_EQ(found.evaluations, 31);
  EXPECT_NE(text.find("\n          Total estimate shows no maximum within the expected range\n"),
            std::string::npos);
  EXPECT_NE(text.find("   <  ALPHA  < "), std::string::npos);
  EXPECT_NE(text.find("          You can try to find better solution outside this range.\n\n"),
            std::string::npos);
  // A total of exactly 0 at the first point keeps no pair: 1000·AMAX stands.
  SearchResult none;
  pelmo::testing::console_text_of([&] {
    // The system is still prepared from the first search, so prepare_search is not repeated. The
    // zero total must end the search at its first point instead of walking the grid.
    none = search_alpha(job.system, default_criteria(),
                        [](Criteria&, std::span<const double>) { return 0.0; }, screen, out.unit);
  });
  EXPECT_EQ(none.evaluations, 1);
  EXPECT_DOUBLE_EQ(none.alpha, 1000 * job.system.amax);
}

TEST(FinalParameters, SmallAngleGridGuinierPointsAndGrades) {
  // K counts how many data steps fit between 0 and s(1): trunc(s(1)/(s(2) - s(1)) + 0.1), held
  // between 1 and 28. The 0.1 keeps a quotient rounded to just under 10 from becoming 9. The
  // fourth case would give 50 and is cut to 28. The step is then s(1)/K, unless it is too small.
  struct Case {
    double s1, s2;
    int k;
    double step;
  };
  const std::vector<Case> cases = {
      {0.01, 0.011, 10, 0.001},    // trunc(10 + 0.1)
      {0.0005, 0.0015, 1, 0.0005},  // K = trunc(0.6) = 0 → 1; h' = s(1)
      {0.00005, 0.00015, 1, 0.0001},  // h' = 5e-5 is below 1e-4: the data step instead
      {0.05, 0.051, 28, 0.05 / 28},
      {0.0, 0.002, 1, 0.002},  // s(1) = 0: h' = s(2) - s(1)
  };
  for (const Case& c : cases) {
    const std::vector<double> s = {c.s1, c.s2, c.s2 + 0.001};
    const SmallAngleGrid grid = small_angle_grid(s);
    EXPECT_EQ(grid.k, c.k) << c.s1;
    EXPECT_NEAR(grid.step, c.step, 1e-15) << c.s1;
    EXPECT_EQ(grid.s.size(), static_cast<std::size_t>(c.k + 3));
  }
  const std::vector<double> equal = {0.01, 0.01, 0.012};  // equal first angles
  // Equal first angles give a zero spacing, which can serve neither as divisor nor as step. The
  // next spacing, 0.012 - 0.01 = 0.002, is expected instead.
  EXPECT_NEAR(small_angle_grid(equal).step, 0.002 / 1, 1e-15);
  double slope = 0, intercept = 0;
  const std::vector<double> x = {0, 1, 2, 3}, y = {1, 3, 5, 7};
  // The points lie exactly on y = 2x + 1, so the fit must return slope 2 and intercept 1 without
  // any residual.
  alin(4, 0, x, y, slope, intercept);
  EXPECT_DOUBLE_EQ(slope, 2);
  EXPECT_DOUBLE_EQ(intercept, 1);
  // A fit over no points must overwrite the slope with NaN, not leave the 2 of the call before.
  alin(0, 0, x, y, slope, intercept);
  EXPECT_TRUE(std::isnan(slope));
  // A boundary value belongs to the lower grade: 0.75 is still 3, and the least step above it is
  // 4.
  EXPECT_EQ(grade_index(0.75), 3);
  EXPECT_EQ(grade_index(0.7500001), 4);
  EXPECT_EQ(grade_index(0.3), 1);
  EXPECT_EQ(grade_index(0.95), 5);
}

TEST(ErrorEstimation, MissingErrorsConstantAndSmoothed) {
  std::vector<double> s = {0.1, 0.2}, intensity = {-200, 50}, sigma = {0, 3};
  esterr(2, s, intensity, sigma, 5);
  // The last argument is a percentage of the absolute intensity: 5% of |-200| is 10. The added
  // 1e-20 is lost in rounding beside 10.
  EXPECT_DOUBLE_EQ(sigma[0], 10 + 1e-20);
  EXPECT_DOUBLE_EQ(sigma[1], 3);  // given errors are kept
  // The counts grow much more slowly than the data: from 100 to 10000 points they rise only about
  // fivefold.
  EXPECT_EQ(esterr_neighbours(7), std::make_pair(2, 2));
  EXPECT_EQ(esterr_neighbours(100), std::make_pair(10, 5));
  EXPECT_EQ(esterr_neighbours(10000), std::make_pair(51, 25));
  // A smooth curve with Gaussian noise of known σ: the estimate follows the noise.
  const int n = 400;
  // A fixed seed makes the run repeatable, but the standard fixes only the engine's numbers, not
  // those of normal_distribution, so another library may draw other noise. The wide limits on the
  // median allow for that.
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0, 1);
  s.assign(n, 0);
  intensity.assign(n, 0);
  sigma.assign(n, 0);
  std::vector<double> truth(n);
  for (int i = 0; i < n; ++i) {
    s[i] = 0.005 + 0.3 * i / n;
    const double smooth = 1e4 * std::exp(-s[i] * s[i] * 100) + 50;
    // The noise is 2% of the smooth value, so σ falls from about 200 at the first point to about 1
    // at the last, and the estimate has to follow that change.
    truth[i] = 0.02 * smooth;
    intensity[i] = smooth + truth[i] * noise(random);
  }
  // Here sigma is zero throughout, so each error counts as missing. A last argument of 0 asks for
  // an estimate from the scatter of the data instead of a percentage.
  esterr(n, s, intensity, sigma, 0);
  std::vector<double> ratio(n);
  for (int i = 0; i < n; ++i) ratio[i] = sigma[i] / truth[i];
  std::sort(ratio.begin(), ratio.end());
  // The median keeps a few badly estimated points from deciding the result. Its limits, 1/1.5 and
  // 1.5, allow the same factor either way.
  const double median = ratio[n / 2];
  EXPECT_GT(median, 1 / 1.5) << "median ratio " << median;
  EXPECT_LT(median, 1.5) << "median ratio " << median;
  RecordProperty("esterr_median_ratio", std::to_string(median));
}

// The distance distribution of a uniform disc of radius a (its overlap with a shifted copy).
double disc_p(double r, double a) {
  // Discs shifted by 2a or more no longer overlap. Returning early also keeps the argument of acos
  // from exceeding 1, which would give NaN.
  if (r >= 2 * a) return 0;
  // The bracket is the area shared by two discs whose centres lie r apart; at r = 0 it is 2a²·π/2
  // = πa², the whole disc. The factor r comes from the ring of shifts of that length in the plane.
  return r * (2 * a * a * std::acos(r / (2 * a)) - 0.5 * r * std::sqrt(4 * a * a - r * r));
}

TEST(ErrorEstimation, RadiusOfGyrationOfKnownShapes) {
  const int nreal = 2001;
  auto knots = [&](double rmax) {
    std::vector<double> r(nreal);
    for (int k = 0; k < nreal; ++k) r[k] = rmax * k / (nreal - 1);
    return r;
  };
  std::vector<double> r = knots(2 * sphere_radius), p(nreal);
  for (int k = 0; k < nreal; ++k) p[k] = sphere_distribution(r[k]);
  double rg = 0, i0 = 0;
  rgyri0(job_monodisperse, 0, nreal, r, p, rg, i0);
  EXPECT_NEAR(rg, std::sqrt(0.6) * sphere_radius, 1e-4 * sphere_radius);
  EXPECT_NEAR(i0, sphere_volume * sphere_volume, 1e-4 * sphere_volume * sphere_volume);
  const double thickness = 40;
  r = knots(thickness);
  for (int k = 0; k < nreal; ++k) p[k] = thickness - r[k];
  rgyri0(job_flat, 0, nreal, r, p, rg, i0);
  // Rg² is half the mean of r² over p. For p = T - r that mean is T²/6, so Rg² = T²/12; with T =
  // 40 this gives Rg = 11.55.
  EXPECT_NEAR(rg, thickness / std::sqrt(12.0), 1e-3);
  const double a = 15;
  r = knots(2 * a);
  for (int k = 0; k < nreal; ++k) p[k] = disc_p(r[k], a);
  rgyri0(job_rods, 0, nreal, r, p, rg, i0);
  EXPECT_NEAR(rg, a / std::sqrt(2.0), 1e-3);
  // For an arbitrary polydisperse job rgyri0 must leave both outputs alone. The values 7 and 8 are
  // markers that would show any write.
  rg = 7;
  i0 = 8;
  rgyri0(job_arbitrary_polydisperse, 0, nreal, r, p, rg, i0);
  EXPECT_EQ(rg, 7);
  EXPECT_EQ(i0, 8);
}

TEST(ErrorEstimation, GeneratorAndSeed) {
  NoiseGenerator generator;
  // The first number of a fresh generator is the fraction of 987·0.5284163 = 521.5469, so about
  // 0.5469.
  EXPECT_DOUBLE_EQ(unif(generator), 987 * 0.5284163 - std::floor(987 * 0.5284163));
  // Both strings give 200 plus the last two digits of the year, 226 and 229, although their months
  // and times of day differ.
  EXPECT_EQ(monte_carlo_seed("Sat Dec 19 06:06:56 2026"), 226);
  EXPECT_EQ(monte_carlo_seed("Mon Jan  1 00:00:00 2029"), 229);
  // Noise of the given σ, reproducible by ISEED.
  const int n = 20000;
  std::vector<double> x(n, 100.0), y(n), again(n), sigma(n, 2.0);
  random(n, x, y, sigma, -1234);
  random(n, x, again, sigma, -1234);
  EXPECT_EQ(y, again);
  double mean = 0, square = 0;
  for (double v : y) {
    mean += (v - 100) / n;
    square += (v - 100) * (v - 100) / n;
  }
  // With σ = 2 and 20000 points the mean scatters by 2/√20000 = 0.014 and the standard deviation
  // by about 0.01, so a limit of 0.1 leaves ample room.
  EXPECT_NEAR(mean, 0, 0.1);
  EXPECT_NEAR(std::sqrt(square), 2.0, 0.1);
  // ISEED 0: relative noise with σ_1.
  std::vector<double> relative(n), small(n, 0.01);
  random(n, x, relative, small, 0);
  // The sum must restart from 0, as it still holds the variance of the absolute noise. Now y = x(1
  // + 0.01·g) with g a standard normal deviate, so y/100 scatters about 1 by 0.01.
  square = 0;
  for (double v : relative) square += (v / 100 - 1) * (v / 100 - 1) / n;
  EXPECT_NEAR(std::sqrt(square), 0.01, 0.001);
  const std::string line = real_space_line(23.24, 0.0312, 1.23456e7, 4.5e4);
  // The line is compared to the last blank, because column widths count: the Rg error 0.0312 is
  // cut to three decimals, and 1.23456e7 appears with a mantissa below 1 as 0.1235E+08.
  EXPECT_EQ(line, "     Real space: Rg =   23.24 +- 0.031  I(0) =   0.1235E+08 +-  0.4500E+05");
}

TEST(ErrorEstimation, NoiseStartsWhereStepsOneByOneLead) {
  // A fresh generator advanced |ISEED| steps, then one normal deviate per point: the trials'
  // seeds (up to 5999 steps), the edge of what is kept ready, and beyond it.
  const int n = 7;
  const std::vector<double> x(n, 50.0), sigma(n, 3.0);
  for (int iseed : {0, -1, -4739, -5999, -6000, -6001, -7500}) {
    NoiseGenerator generator;
    for (int k = 0; k < std::abs(iseed); ++k) unif(generator);
    std::vector<double> expected(n), y(n);
    for (int i = 0; i < n; ++i) {
      // A negative ISEED adds noise with each point's own σ, while ISEED 0 scales each point by
      // noise with the first σ alone.
      expected[i] = iseed < 0 ? x[i] + gauss(generator, 0, sigma[i])
                              : x[i] * (1 + gauss(generator, 0, sigma[0]));
    }
    random(n, x, y, sigma, iseed);
    // Exact equality, not a tolerance: however random() reaches its starting state, it must be the
    // very state that single steps reach, or the deviates would differ entirely.
    EXPECT_EQ(y, expected) << "ISEED " << iseed;
  }
}

TEST(ErrorEstimation, MonteCarloAgreesWithLinearPropagation) {
  SphereJob job = sphere_job(noisy_sphere_curve(200), 51);
  WeightedSystem& system = job.system;
  ResultFile out("monte-carlo.out");
  pelmo::testing::console_text_of([&] { prepare_search(system, out.unit); });
  const double alpha = 1e-6 * system.amax;
  std::vector<double> p;
  system.solve(alpha, ptimr_new_alpha, p);
  const std::vector<double> p_all = system.grid.on_all_knots(p);
  // The clock is passed in, not read, so that both calls start from the same seed and their errors
  // can be compared exactly.
  const pelmo::LocalClock clock{2026, 12, 19, 6, 0, 0, 0};
  const RealSpaceParameters final_values{23.0, 1.0};
  SolutionErrors errors, again;
  pelmo::testing::console_text_of([&] {
    errors = monte_carlo_errors(system, alpha, p_all, 0, 0, 1.0, 1.0, final_values, clock);
    again = monte_carlo_errors(system, alpha, p_all, 0, 0, 1.0, 1.0, final_values, clock);
  });
  EXPECT_EQ(errors.p, again.p);  // a fixed clock gives the same errors
  // p is linear in the data: its variance is Σ_i G_ji² σ_i², G from solves of unit data.
  const int n = system.points(), nu = system.grid.unknowns();
  std::vector<double> variance(nu, 0.0), unit(n, 0.0), response;
  for (int i = 0; i < n; ++i) {
    unit.assign(n, 0.0);
    // Data that are 1 at point i and 0 elsewhere, multiplied by the weight because solve_data
    // takes weighted data. The response is then column i of G, and multiplying by σ_i gives that
    // point's share of the error.
    unit[i] = system.weights[i];
    system.solve_data(alpha, unit, response);
    for (int j = 0; j < nu; ++j) variance[j] += std::pow(response[j] * system.sigma[i], 2);
  }
  double worst = 0;
  for (int j = 0; j < nu; ++j) {
    const double linear = std::sqrt(variance[j]);
    // The errors cover all the knots, while the variance covers only the unknowns. fmin is the
    // 1-based number of the first unknown knot, so with fmin = 2 unknown 0 is read at index 1.
    const double simulated = errors.p[system.grid.fmin - 1 + j];
    worst = std::max(worst, std::fabs(simulated / linear - 1));
  }
  // A standard deviation taken from N trials itself scatters by about 1/√(2N), and this is the
  // worst of all the unknowns, so 25% is allowed.
  EXPECT_LT(worst, 0.25);
  RecordProperty("monte_carlo_worst_relative_difference", std::to_string(worst));
}

}  // namespace

namespace {

TEST(AlphaSearch, MenuBoundsAndTheSphereVolumeDistribution) {
  const auto [lower, upper] = search_bounds_around(1e-33);
  // The range is not symmetric here: 1e-33 is lowered by a factor 100 but raised by 10⁴, while
  // 1e33 below is raised by only 100.
  EXPECT_DOUBLE_EQ(lower, 1e-35);
  EXPECT_DOUBLE_EQ(upper, 1e-29);
  EXPECT_DOUBLE_EQ(search_bounds_around(1e33).second, 1e35);
  // JOBTYP 1 (volume distribution of spheres) on the monodisperse sphere curve: the maximum
  // lies within one knot of R.
  SphereJob job = sphere_job(noisy_sphere_curve(), 41, job_spheres, 50);
  ResultFile out("search-spheres.out");
  SearchProgress screen;
  Evaluation solution;
  pelmo::testing::console_text_of([&] {
    prepare_search(job.system, out.unit);
    const SearchResult found =
        search_alpha(job.system, default_criteria(), standard_total_rule(), screen, out.unit);
    solution = solution_at(job.system, found.alpha, default_criteria(), standard_total_rule(),
                           out.unit);
  });
  // The index counts from 0, so the knot number is one higher. The factor 1.0001 on the tolerance
  // lets a peak exactly one knot away pass despite rounding.
  const auto peak = std::max_element(solution.p.begin(), solution.p.end()) - solution.p.begin();
  EXPECT_NEAR(job.system.grid.knot(static_cast<int>(peak) + 1), sphere_radius,
              job.system.grid.dr * 1.0001);
}

TEST(FinalParameters, ReciprocalRgOfSlabsAndRodsByTheirJobRules) {
  // The distributions themselves: a slab's thickness correlation T - r and a disc's distance
  // distribution; the reciprocal Rg comes from the extrapolated curve of each kernel.
  struct Case {
    int job_type;
    double rmax, expected;
    double (*p)(double r, double rmax);
  };
  const std::vector<Case> cases = {
      {job_flat, 40, 40 / std::sqrt(12.0), [](double r, double t) { return t - r; }},
      {job_rods, 30, 15 / std::sqrt(2.0), [](double r, double d) { return disc_p(r, d / 2); }},
      {job_monodisperse, 60, std::sqrt(0.6) * 30, [](double r, double) { return sphere_distribution(r); }},
  };
  for (const Case& c : cases) {
    const RealSpaceGrid grid = make_grid(101, 0, c.rmax, end_fixed, end_fixed);
    std::vector<double> p(101), s;
    for (int k = 0; k < 101; ++k) p[k] = c.p(grid.knot(k + 1), c.rmax);
    for (int i = 1; i <= 100; ++i) s.push_back(0.001 + 0.002 * i);
    KernelTable table;
    // The table has to reach the largest argument s·r that occurs, s_max·RMAX; for the sphere that
    // is 0.201·60 = 12.06.
    fill_kernel_table(table, c.job_type, 0, s.back() * c.rmax);
    const FinalParameters f = final_parameters(c.job_type, grid, table, p, s, 1.0, 1.0, 0.8);
    EXPECT_NEAR(f.rg_reciprocal, c.expected, 0.01 * c.expected) << c.job_type;
    EXPECT_NEAR(f.rg_real, c.expected, 0.01 * c.expected) << c.job_type;
    // s(1) = 0.003, s(2) - s(1) = 0.002: K = 1, h' = 0.003; n_G = trunc(2/(h'·RMAX) + 1) ≥ 3.
    EXPECT_EQ(f.small_angles.k, 1);
    // The formula gives 17, 23 and 12 for RMAX 40, 30 and 60, but with K = 1 the small-angle grid
    // holds only K + 3 = 4 points, so 4 is expected each time.
    EXPECT_EQ(f.guinier_points, 4);
  }
}

}  // namespace

namespace {

TEST(AlphaSearch, AlphaQuestion) {
  // The sign of the answer decides: a negative value fixes ALPHA at its magnitude, a positive one
  // is kept with a search, and 0 or an empty line asks for a search and the plot question as well.
  struct Case {
    std::string answers;
    double alpha;
    bool search, plot;
  };
  const std::vector<Case> cases = {
      {"-0.5\n", 0.5, false, false},  // no grid, no search
      {"1\n", 1.0, true, false},      // PLOALPH not asked
      {"\ny\n", 0.0, true, true},     // 0: search, PLOALPH asked
      {"0\nN\n", 0.0, true, false},
  };
  for (const Case& c : cases) {
    ParameterTable table;
    std::istringstream in(c.answers);
    std::ostringstream out;
    AlphaChoice choice;
    {
      pelmo::ConsoleRedirect redirect(in, out);
      choice = ask_alpha(table);
    }
    EXPECT_DOUBLE_EQ(choice.alpha, c.alpha) << c.answers;
    EXPECT_EQ(choice.search, c.search) << c.answers;
    EXPECT_EQ(choice.plot, c.plot) << c.answers;
    // The plot question must appear on the console exactly when ALPHA is 0, so a case that skips
    // it also proves that it was not printed.
    EXPECT_EQ(out.str().find("Plot alpha distribution") != std::string::npos, c.alpha == 0)
        << c.answers;
  }
}

}  // namespace
