// Transform kernels of pdis against closed forms: the table functions, the sine integral, the
// interpolation, the design matrix with its end weights, the back transform of a uniform
// sphere's and a slab's distributions, the kernel file round trip and its refusals, and the
// questions that fix a new kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "console_capture.hpp"
#include "design_matrix.hpp"
#include "grid_questions.hpp"
#include "kernel_file.hpp"
#include "kernel_table.hpp"
#include "subprocess.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;
constexpr double pi = std::numbers::pi;

// The closed form is 0/0 at x = 0, so callers must handle that point themselves: the table cases
// give the limit 1 as a literal, and the back transform test branches before calling.
double sphere_amplitude_exact(double x) { return 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x); }

// rad56 comes before x here, while kernel_function takes x before rad56; the loop swaps them. Keep
// that order in mind when adding rows, since both are plain doubles and a mix-up compiles.
struct TableFunctionCase {
  int job_type;
  double rad56, x, expected;
  const char* source;
};

TEST(KernelTable, TableFunctionsAgainstClosedForms) {
  // The constant is widened from float on purpose of the comparison: neighbouring floats near
  // 12.57 lie about 9.5e-7 apart, so the double 12.5664 could differ from it by more than the 1e-7
  // tolerance below.
  const double f = static_cast<double>(12.5664f);
  const double si2 = 1.6054129768026948;  // Si(2), Abramowitz and Stegun table 5.1
  const double t = 0.1;
  // A shell is the outer sphere less the inner one, each amplitude weighted by its radius cubed.
  // With t = 0.1 and x = 2 the arguments are 2.2 and 1.8 and the weights 1.331 and 0.729.
  const double shell = std::pow(1 + t, 3) * sphere_amplitude_exact((1 + t) * 2.0) -
                       std::pow(1 - t, 3) * sphere_amplitude_exact((1 - t) * 2.0);
  // Arguments are picked so that the closed forms collapse to simple numbers: cos(π/3) = 0.5, and
  // for cylinders at x = 2 the factor 2/x and the divisor x/2 are both 1, leaving Si(2) - sin²(1).
  // The rows at x = 0 pin the limits, where a direct division would give 0/0.
  const std::vector<TableFunctionCase> cases = {
      {0, 0, pi / 2, f * 2 / pi, "12.5664 sin x / x"},
      {0, 0, 0, f, "sin x / x at 0"},
      {1, 0, pi, static_cast<double>(4.1888f) * std::pow(3 / (pi * pi), 2), "Φ(π) = 3/π²"},
      {1, 0, 0, static_cast<double>(4.1888f), "Φ(0) = 1"},
      {3, 0, pi / 3, static_cast<double>(3.1416f) * 0.5, "3.1416 cos x"},
      {4, 0, 2.404825557695773, 0.0, "first zero of J0"},
      {4, 0, 0, static_cast<double>(6.2832f), "J0(0) = 1"},
      {5, 0, 0, 1.0, "cylinder at 0"},
      {5, 0, 2, si2 - std::pow(std::sin(1.0), 2), "2 Si(x)/x - (sin(x/2)/(x/2))²"},
      {6, 0, pi / 2, f * 4 / (pi * pi), "thin shell 12.5664 (sin x / x)²"},
      {6, t, 2, static_cast<double>(1.3963f) * shell * shell, "shell of relative thickness 0.1"},
  };
  for (const TableFunctionCase& c : cases) {
    // The cylinder kernel carries the error of the sine integral's rational form.
    const double tolerance = c.job_type == job_cylinders ? 1e-4 : 1e-7;
    EXPECT_NEAR(kernel_function(c.job_type, c.x, c.rad56), c.expected, tolerance) << c.source;
  }
  EXPECT_EQ(kernel_power(0, 0), 0);
  EXPECT_EQ(kernel_power(1, 0), 3);
  EXPECT_EQ(kernel_power(5, 0), 1);
  // Job 6 changes its power with rad56: 2 at thickness zero and 4 at 0.1, in step with the two
  // shell forms among the cases above.
  EXPECT_EQ(kernel_power(6, 0), 2);
  EXPECT_EQ(kernel_power(6, 0.1), 4);
}

TEST(KernelTable, SineIntegral) {
  // Abramowitz and Stegun table 5.1. Beyond 1 the two-term rational forms 5.2.38 and 5.2.39
  // hold f to 5e-4 and g to 1e-4 (Si itself is measured 1.2e-4 off at most, near x = 1.5).
  EXPECT_NEAR(siint(0.5), 0.4931074180430667, 1e-14);  // power series
  // Just below 1 the series: Si(1) less the midpoint rule over [0.999, 1].
  EXPECT_NEAR(siint(0.999), 0.9460830704 - 0.001 * std::sin(0.9995) / 0.9995, 1e-9);
  EXPECT_NEAR(siint(1.0), 0.9460830704, 1e-6);
  EXPECT_NEAR(siint(pi), 1.8519370520, 2e-4);
  EXPECT_NEAR(siint(10.0), 1.6583475942, 2e-4);
  // Si is odd. The near-exact comparison holds although the rational form is only approximate,
  // because the same error appears with either sign.
  EXPECT_DOUBLE_EQ(siint(-2.0), -siint(2.0));
  EXPECT_EQ(siint(0.0), 0.0);
  // Three terms of the series are enough here: the next one, x⁶/5040, is about 3e-18 at x = 0.005,
  // far below the spacing of doubles near 1.
  EXPECT_DOUBLE_EQ(sin_over_x(0.005), 1 - 0.005 * 0.005 / 6 + std::pow(0.005, 4) / 120);
}

// First a hand-made straight line, where linear interpolation has no error of its own and any
// difference comes from the indexing; then a filled table, where the interpolation error shows.
TEST(KernelTable, InterpolationAndExtrapolation) {
  KernelTable table;
  table.length = 11;
  table.step = 0.5;
  // The reciprocal is a field of its own, not derived from step, so a table built by hand must set
  // both consistently.
  table.inverse_step = 2;
  for (int k = 0; k < table.length; ++k) table.values[k] = 3 - 2 * (k * 0.5);  // 3 - 2x
  // The table ends at x = 5, its eleventh node. At 6.5 the last line is continued, giving 3 - 13 =
  // -10, and -2.25 is looked up at its magnitude, giving 3 - 4.5 = -1.5.
  for (double x : {0.0, 0.3, 1.75, 4.9, 5.0, 6.5, -2.25}) {
    EXPECT_NEAR(fp(table, x), 3 - 2 * std::fabs(x), 1e-12) << x;  // exact for a line
  }
  // Filling replaces the hand-made length and steps as well as the values; the range of 100 is
  // spread over 2499 intervals from the first node to the last.
  fill_kernel_table(table, job_monodisperse, 0, 100);
  EXPECT_EQ(table.length, kernel_table_capacity);
  EXPECT_DOUBLE_EQ(table.step, 100.0 / 2499);
  // Linear interpolation errs by at most h²/8·max|T''| = 0.04²/8·12.57/3 = 8.4e-4.
  EXPECT_NEAR(fp(table, 7.3), static_cast<double>(12.5664f) * std::sin(7.3) / 7.3, 1e-3);
  // On a node the interpolation must return the stored value itself, which catches an index
  // shifted by one.
  EXPECT_DOUBLE_EQ(fp(table, 40 * table.step), table.values[40]);
}

// Knots lie 5 apart from 0 to 50. Flag 1 keeps the knot at that end as an unknown and flag 2 drops
// it, so the pairs (1, 1), (1, 2) and (2, 2) leave 11, 10 and 9 unknowns.
RealSpaceGrid grid_with(int fmin, int fmax) { return make_grid(11, 0, 50, fmin, fmax); }

TEST(DesignMatrix, ElementsAndEndWeights) {
  KernelTable table;
  // The range 25 is the largest product met below, s = 0.5 times r = 50, so no element needs
  // extrapolation.
  fill_kernel_table(table, job_spheres, 0, 0.5 * 50);
  const std::vector<double> s = {0.05, 0.1, 0.2, 0.3, 0.5};
  for (auto [fmin, fmax] : {std::pair{1, 1}, {2, 2}, {1, 2}}) {
    const RealSpaceGrid grid = grid_with(fmin, fmax);
    const int nu = grid.unknowns();
    const std::vector<double> r = grid.unknown_knots();
    // Starting from -1 exposes elements that neither pticrk call writes, since the expected values
    // are never negative. The two calls differ in a single argument, and the matrix is checked
    // only after both.
    std::vector<double> a(s.size() * nu, -1);
    const int n = static_cast<int>(s.size());
    pticrk(a, r, s, nu, n, 3, 2, 1, table, grid);
    pticrk(a, r, s, nu, n, 3, 2, 2, table, grid);
    EXPECT_EQ(nu, 13 - fmin - fmax);
    EXPECT_DOUBLE_EQ(r[0], fmin == 1 ? 0.0 : 5.0);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < nu; ++j) {
        double expected = fp(table, s[i] * r[j]) * grid.dr * std::pow(r[j], 3);
        // This is the trapezoidal rule: an end knot that is an unknown gets half weight. When its
        // end is fixed, the outermost unknown is an interior knot (r = 5 at the lower end) and
        // keeps full weight.
        if ((j == 0 && fmin == 1) || (j == nu - 1 && fmax == 1)) expected *= 0.5;
        EXPECT_DOUBLE_EQ(a[j * n + i], expected) << i << "," << j << " flags " << fmin << fmax;
      }
    }
  }
}

// The distance distribution of a uniform sphere of radius R, with 4π∫p = V².
double sphere_p(double r, double radius) {
  const double volume = 4 * pi * std::pow(radius, 3) / 3;
  // The cutoff at the diameter is needed because the cubic touches zero at x = 2 and then rises
  // again; at x = 4 it would give 1 - 3 + 4 = 2.
  if (r >= 2 * radius) return 0;
  const double x = r / radius;
  return volume * r * r * (1 - 0.75 * x + x * x * x / 16);
}

// Known distributions are sampled finely, with 801 knots, and transformed by desmi, so that what
// remains against the closed forms is the small error of integration and table interpolation.
TEST(DesignMatrix, BackTransformOfSphereAndSlab) {
  const double radius = 30;
  KernelTable table;
  const double s_max = 10 / radius;
  // The largest product s·r is 10/30 times 60 = 20, which is exactly the range the table is filled
  // for.
  fill_kernel_table(table, job_monodisperse, 0, s_max * 2 * radius);
  const int nr = 801;
  std::vector<double> r(nr), p(nr);
  for (int i = 0; i < nr; ++i) {
    r[i] = 2 * radius * i / (nr - 1);
    p[i] = sphere_p(r[i], radius);
  }
  std::vector<double> s, intensity(41);
  for (int k = 0; k <= 40; ++k) s.push_back(s_max * k / 40);
  desmi(r, nr, p, s, 41, intensity, 0, table);
  const double volume = 4 * pi * std::pow(radius, 3) / 3;
  const double i0 = volume * volume;
  for (int k = 0; k <= 40; ++k) {
    const double x = s[k] * radius;
    const double phi = x == 0 ? 1.0 : sphere_amplitude_exact(x);
    // The tolerance is a fraction of the forward intensity, not of each value, because phi² passes
    // through zeros where a relative bound could not be met.
    EXPECT_NEAR(intensity[k], i0 * phi * phi, 1e-3 * i0) << "sR = " << x;
  }
  // Slab of thickness T: p = T - r gives 3.1416·2 sin²(sT/2)/s².
  const double thickness = 40;
  // The same table and vectors are reused, so the table has to be refilled for the cosine kernel
  // before desmi runs again; its range is the largest s, 0.5, times the thickness.
  fill_kernel_table(table, job_flat, 0, 0.5 * thickness);
  for (int i = 0; i < nr; ++i) {
    r[i] = thickness * i / (nr - 1);
    p[i] = thickness - r[i];
  }
  const std::vector<double> slab_s = {0.01, 0.1, 0.25, 0.5};
  std::vector<double> slab(4);
  desmi(r, nr, p, slab_s, 4, slab, 0, table);
  for (int k = 0; k < 4; ++k) {
    const double q = slab_s[k];
    const double expected = static_cast<double>(3.1416f) * 2 * std::pow(std::sin(q * thickness / 2), 2) / (q * q);
    // The bound scales with T², as the slab's intensity does: towards q = 0 it tends to
    // 3.1416·T²/2.
    EXPECT_NEAR(slab[k], expected, 2e-3 * thickness * thickness) << q;
  }
}

// Builds a kernel whose grid and matrix size agree, as the reader requires. With 21 knots and the
// lower end fixed there are 20 unknowns, so 7 rows make 140 elements.
StoredKernel sample_kernel(int job_type, int rows) {
  StoredKernel kernel;
  kernel.job_type = job_type;
  kernel.grid = make_grid(21, 5, 80, end_fixed, end_free);
  kernel.rad56 = 0.25;
  fill_kernel_table(kernel.table, job_type == 2 ? 1 : job_type, kernel.rad56, 20);
  // Job 2 borrows the table of job 1 and cuts it to 300 values, so the round trip also covers a
  // length other than the full capacity.
  if (job_type == 2) kernel.table.length = 300;
  kernel.matrix.resize(static_cast<std::size_t>(kernel.grid.unknowns()) * rows);
  // Multiples of 0.25 are exact in binary and differ from one element to the next, so the matrices
  // can be compared with plain equality and a shifted element shows.
  for (std::size_t i = 0; i < kernel.matrix.size(); ++i) kernel.matrix[i] = 0.5 + i * 0.25;
  return kernel;
}

TEST(KernelFile, RoundTripForEveryRecordLayout) {
  for (int job_type : {0, 2, 6}) {
    const std::string path = "kernel-round-trip-" + std::to_string(job_type) + ".bin";
    const StoredKernel kernel = sample_kernel(job_type, 7);
    write_kernel_file(path, kernel);
    const auto read = read_kernel_file(path, 7);
    // This has to be an ASSERT, because the following lines dereference the optional.
    ASSERT_TRUE(read.has_value()) << job_type;
    EXPECT_EQ(read->job_type, job_type);
    EXPECT_EQ(read->grid.nreal, 21);
    EXPECT_EQ(read->grid.fmin, end_fixed);
    EXPECT_EQ(read->grid.fmax, end_free);
    EXPECT_DOUBLE_EQ(read->grid.dr, kernel.grid.dr);
    EXPECT_EQ(read->matrix, kernel.matrix);
    EXPECT_EQ(read->table.length, kernel.table.length);
    EXPECT_EQ(read->table.power, kernel.table.power);
    EXPECT_DOUBLE_EQ(read->table.values[17], kernel.table.values[17]);
    EXPECT_DOUBLE_EQ(read->table.step, kernel.table.step);
    // The sample sets rad56 to 0.25 for each job, but it comes back only for job 6; the other
    // layouts return 0.
    EXPECT_DOUBLE_EQ(read->rad56, job_type == 6 ? 0.25 : 0.0);
    // Record 1 is framed by its byte count: 44 bytes of head and 8 per element.
    std::ifstream file(path, std::ios::binary);
    std::int32_t count = 0;
    file.read(reinterpret_cast<char*>(&count), 4);
    // For the 140 elements of this sample the count is 44 + 1120 = 1164.
    EXPECT_EQ(count, static_cast<std::int32_t>(44 + 8 * kernel.matrix.size()));
    std::filesystem::remove(path);
  }
}

TEST(KernelFile, Refusals) {
  const std::string path = "kernel-refusals.bin";
  write_kernel_file(path, sample_kernel(0, 7));
  // Eight rows would need 20·8 = 160 elements, while the file holds 140.
  EXPECT_FALSE(read_kernel_file(path, 8).has_value());  // NU·N of another job
  EXPECT_FALSE(read_kernel_file("no-such-kernel.bin", 7).has_value());
  // A file cut inside its second record.
  const auto size = std::filesystem::file_size(path);
  std::filesystem::resize_file(path, size - 100);
  EXPECT_FALSE(read_kernel_file(path, 7).has_value());
  // Arbitrary bytes and an element count that disagrees with the grid.
  std::ofstream(path, std::ios::binary) << "not a kernel file at all, just some text";
  EXPECT_FALSE(read_kernel_file(path, 7).has_value());
  StoredKernel wrong = sample_kernel(0, 7);
  // Leaves 139 elements while the grid still calls for 140; the writer stores this as given, so
  // the refusal must come from the reader.
  wrong.matrix.pop_back();
  write_kernel_file(path, wrong);
  EXPECT_FALSE(read_kernel_file(path, 7).has_value());
  // A table step or reciprocal step that is not positive: the interpolation would read before
  // the table (found by the kernel-file fuzz target with 1/h = -10).
  for (const auto& [step, inverse] : {std::pair{0.1, -10.0}, std::pair{-0.1, 10.0},
                                      std::pair{0.0, 10.0}, std::pair{0.1, std::nan("")}}) {
    StoredKernel bad_step = sample_kernel(0, 7);
    bad_step.table.step = step;
    bad_step.table.inverse_step = inverse;
    write_kernel_file(path, bad_step);
    // The NaN case matters for how the check is written: NaN fails each ordered comparison, so a
    // test for "not above zero" must be phrased as the negation of x > 0, as x <= 0 would let it
    // pass.
    EXPECT_FALSE(read_kernel_file(path, 7).has_value()) << step << " " << inverse;
  }
  std::filesystem::remove(path);
}

// The header holds the length, the power and the step, and the values follow eight to a line, so
// ten values also exercise the continuation onto a second line.
TEST(FormFactorFile, ReadAndRefused) {
  std::ofstream("forfac-good.dat") << "10 2 0.5\n"
                                      " 1.000E+00 2.000E+00 3.000E+00 4.000E+00 5.000E+00"
                                      " 6.000E+00 7.000E+00 8.000E+00\n"
                                      " 9.000E+00 1.000E+01\n";
  KernelTable table;
  ASSERT_TRUE(read_form_factor_file("forfac-good.dat", table));
  EXPECT_EQ(table.length, 10);
  EXPECT_EQ(table.power, 2);
  EXPECT_DOUBLE_EQ(table.inverse_step, 2.0);
  EXPECT_DOUBLE_EQ(table.values[9], 10.0);
  // 1.25 times the reciprocal step 2 is position 2.5, halfway between the stored 3 and 4.
  EXPECT_DOUBLE_EQ(fp(table, 1.25), 3.5);
  std::ofstream("forfac-long.dat") << "2501 0 0.1\n";
  // The three refusals are a length beyond the table's capacity, a single value, which leaves no
  // interval to interpolate in, and a file that ends before its announced ten values.
  EXPECT_FALSE(read_form_factor_file("forfac-long.dat", table));
  std::ofstream("forfac-short.dat") << "1 0 0.1\n  1.000E+00\n";
  EXPECT_FALSE(read_form_factor_file("forfac-short.dat", table));
  std::ofstream("forfac-cut.dat") << "10 0 0.1\n  1.000E+00\n";
  EXPECT_FALSE(read_form_factor_file("forfac-cut.dat", table));
  EXPECT_FALSE(read_form_factor_file("forfac-missing.dat", table));
}

TEST(GridQuestions, DefaultNumberOfKnots) {
  EXPECT_EQ(default_nreal(30), 30);    // 41 is more than the points
  EXPECT_EQ(default_nreal(200), 101);  // 10·(113 div 10) + 1 = 111, cut to 101
  EXPECT_EQ(default_nreal(50), 50);    // trunc(8√50) = 56 gives 51, more than the points
  EXPECT_EQ(default_nreal(20), 20);
  EXPECT_EQ(default_nreal(60), 60);    // trunc(8√60) = 61 gives 61, cut to 60
  // trunc(8√81) = 72 gives 7·10 + 1 = 71, and for 100 points 80 gives 81; neither is touched by
  // the limits of the point count or 101.
  EXPECT_EQ(default_nreal(81), 71);
  EXPECT_EQ(default_nreal(100), 81);
  // The range is the larger of s·r and the third argument: 0.3·100 = 30 wins over 20 but gives way
  // to 40.
  EXPECT_DOUBLE_EQ(kernel_range(0.3, 100, 20), 30);
  EXPECT_DOUBLE_EQ(kernel_range(0.3, 100, 40), 40);
}

// Runs the dialogue in a separate driver process, with the answers as its input, and returns its
// output: the screen text, the result file's lines marked "file|" and a closing line with the
// resulting grid.
std::string run_grid(int points, const std::string& answers) {
  const std::filesystem::path dir = std::filesystem::current_path() / "grid-questions";
  std::filesystem::create_directories(dir);
  return pelmo::testing::run_process(std::string(PELMO_DRIVER_DIR) + "/parameter_table_driver",
                                     {dir.string(), "g:" + std::to_string(points)}, {answers})
      .output;
}

TEST(GridQuestions, NewKernelDialogue) {
  const std::string job = " Type of system        (0/1/2/3/4/5/6) [ 0           ] : ";
  const std::string zmin = " Zero condition at r=rmin        (Y/N) [ Yes         ] : ";
  const std::string zmax = " Zero condition at r=rmax        (Y/N) [ Yes         ] : ";
  const std::string rmax = " Rmax for evaluating p(r)                              : ";
  const std::string nreal = " Number of points in real space        [ 101         ] : ";
  // A job type out of range is asked again; RMAX must be positive; NREAL above 101 is cut.
  EXPECT_EQ(run_grid(200, "7\n0\n\nn\n-5\n400\n150\n"),
            job + " Invalid input parameter  JOBTYP \n"
            " Type of system        (0/1/2/3/4/5/6)                 : " + zmin +
            "           Condition P(rmin) = 0 is used. \n" + zmax +
            "   --  Arbitrary monodisperse system  --\n"
            "  Rmin=0,  Rmax is maximum particle diameter\n" + rmax +
            " Maximum size must be a positive number!\n"
            " Invalid input parameter  RMAX   \n" + rmax +
            "\n Warning: Dmax*Smin =  4.000   is greater than Pi !\n\n" + nreal +
            "\n     Number of real space points  is too large! Modified to NR = 101\n\n"
            "file|           Condition P(rmin) = 0 is used. \n"
            "file|\n"
            "file| Warning: Dmax*Smin =  4.000   is greater than Pi !\n"
            "file|\n"
            "file|\n"
            "file|     Number of real space points  is too large! Modified to NR = 101\n"
            "file|\n"
            " job 0 nreal 101 rmin   0.000 rmax 400.000 flags 2 1 rad56 0.000\n");
  // Too few knots are refused; 30 points give the default 30; shells ask RAD56 between lines.
  const std::string out = run_grid(30, "6\nn\n\n0.2\n10\n100\n3\n\n");
  // Here n frees rmin and the empty line keeps the condition at rmax, hence flags 1 2 at the end.
  // Only fragments are compared, as the full layout is covered above.
  EXPECT_NE(out.find(" -- Polydisperse system of spherical shells --\n"
                     " Cylinder radius  / relative thickness [ 0.0         ] : "
                     " Rmin,  Rmax are minimum and maximum outer radii \n"
                     " Rmin for evaluating p(r)              [ 0.0         ] : "),
            std::string::npos);
  EXPECT_NE(out.find(" Number of points in real space        [ 30          ] : "
                     " Invalid input parameter  NREAL  \n"),
            std::string::npos);
  EXPECT_NE(out.find(" job 6 nreal  30 rmin  10.000 rmax 100.000 flags 1 2 rad56 0.200\n"),
            std::string::npos);
}

}  // namespace

namespace {

TEST(KernelFile, ReuseReportsTheStoredJobOrRefusesIt) {
  const std::string path = "kernel-reuse.bin";
  StoredKernel kernel = sample_kernel(0, 7);
  kernel.grid.fmin = end_fixed;
  kernel.grid.fmax = end_fixed;
  // Fixing the upper end too lowers the unknowns from 20 to 19, so the matrix must shrink to 133
  // elements; otherwise the reader would refuse the file for its count.
  kernel.matrix.resize(static_cast<std::size_t>(kernel.grid.unknowns()) * 7);
  write_kernel_file(path, kernel);
  std::optional<StoredKernel> reused;
  const std::string text = pelmo::testing::console_text_of(
      [&] { reused = reuse_kernel_file(path, 7, 0.05, pelmo::console_output_unit); });
  ASSERT_TRUE(reused.has_value());
  // Screen and result unit are one here: each line twice where the file has it too.
  const std::string report =
      "\n The intergal kernel corresponding to JOB = 0,\n"
      " NR =  21, RMIN =  5.00, RMAX =  80.00  is read\n\n";
  // The product comes from the stored RMAX and the smallest s passed in: 80·0.05 = 4.000.
  const std::string warning = "\n Warning: Dmax*Smin =  4.000   is greater than Pi !\n\n";
  const std::string conditions = "           Condition P(rmin) = 0 is used. \n"
                                 "           Condition P(rmin) = 0 is used. \n"
                                 "           Condition P(rmax) = 0 is used. \n"
                                 "           Condition P(rmax) = 0 is used. \n";
  // The order shows how output is doubled: the report and the warning are repeated as whole
  // blocks, the conditions line by line.
  EXPECT_EQ(text, report + report + warning + warning + conditions);
  const std::string refused = pelmo::testing::console_text_of(
      [&] { reused = reuse_kernel_file(path, 9, 0.05, pelmo::console_output_unit); });
  // A refused file must also clear the kernel left in the optional by the first call, and its
  // message appears once, not twice.
  EXPECT_FALSE(reused.has_value());
  EXPECT_EQ(refused, " Error reading the kernel file !\n");
  std::filesystem::remove(path);
}

}  // namespace
