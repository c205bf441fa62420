// The utility layer of fastshape: stop lines, dates, units, file status, case conversion,
// the random generator, factorials, Bessel functions against the standard library, statistics
// and trapezoids, and the value types.
#include <gtest/gtest.h>

#include "scratch_path.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "sys/units.hpp"
#include "util_case.hpp"
#include "util_date.hpp"
#include "util_die.hpp"
#include "util_getunit.hpp"
#include "util_init_random_seed.hpp"
#include "util_numerics.hpp"
#include "util_threads.hpp"
#include "util_value_types.hpp"

namespace pelmo::fastshape {
namespace {

// Pins down the small helpers on which the rest of fastshape rests, comparing them with
// hand-worked values or with the standard library. The groups are independent, but two of them
// touch state shared by the process: the table of open units and the random generator. Those tests
// therefore close the units they open and set the seed before drawing. Refused arguments show up
// as a thrown Failure, which this helper turns into its text, or into "(no stop)".
std::string failure_text(auto&& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(no stop)";
}

TEST(FastshapeStop, LinesJoinPlaceAndTextWithoutTrailingBlanks) {
  // Trailing blanks are cut from both parts before they are joined with a colon, and the line
  // starts with one blank. Without a text, as in the bare assertion below, the colon is left out
  // too.
  EXPECT_EQ(failure_text([] { util_die("internal error   ", "unknown anisometry  "); }),
            " internal error: unknown anisometry");
  EXPECT_EQ(failure_text([] { util_die_message("Out of memory"); }), " Out of memory");
  EXPECT_EQ(failure_text([] { util_assert(false, "eigenvalues: computation failed"); }),
            " assertation failure: eigenvalues: computation failed");
  EXPECT_EQ(failure_text([] { util_assert(false); }), " assertation failure");
  EXPECT_EQ(failure_text([] { util_assert(true, "never"); }), "(no stop)");
}

TEST(FastshapeClock, DateAndTimeTexts) {
  std::tm when{};
  when.tm_year = 2009 - 1900;
  // std::tm counts months from 0 and years from 1900, so 2 is March. The single digits check the
  // padding with zeros.
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 14;
  when.tm_min = 7;
  when.tm_sec = 7;
  EXPECT_EQ(date_text(when), "2009-03-05");
  EXPECT_EQ(time_text(when), "14:07:07");
  // The current date and time cannot be predicted, so just the length of the text is checked.
  EXPECT_EQ(util_date().size(), 10u);
  EXPECT_EQ(util_time().size(), 8u);
}

TEST(FastshapeUnits, FreeUnitSkipsOpenOnesAndFileStatusReadsModeBits) {
  namespace fs = std::filesystem;
  const fs::path dir = testing::scratch_path("dir");
  fs::create_directories(dir);
  const fs::path file = dir / "data.out";
  std::ofstream(file) << "x\n";
  // The following lines rely on no unit being open at this point, hence the ASSERT. The lowest
  // free number is handed out: 3 while 1 and 2 are open, and 1 again once they are closed.
  ASSERT_EQ(util_getunit(), 1);
  ASSERT_EQ(open_unit(1, file.string(), {}), 0);
  ASSERT_EQ(open_unit(2, (dir / "second").string(), {}), 0);
  EXPECT_EQ(util_getunit(), 3);
  close_unit(1);
  close_unit(2, true);
  EXPECT_EQ(util_getunit(), 1);

  // Blanks after the name are ignored, as with names held in fixed-width fields.
  const auto regular = file_status(file.string() + "   ");
  EXPECT_TRUE(regular.readable);
  EXPECT_TRUE(regular.writable);
  EXPECT_FALSE(regular.directory);
  EXPECT_TRUE(is_directory(dir.string()));
  // With read permission alone the file counts as not writable. Mode bits give this answer for
  // root as well, for whom a trial opening would succeed.
  fs::permissions(file, fs::perms::owner_read);
  EXPECT_FALSE(file_status(file.string()).writable);
  EXPECT_TRUE(is_readable(file.string()));
  const auto missing = file_status((dir / "none").string());
  // A missing path is an ordinary answer with all three flags false, not a stop.
  EXPECT_FALSE(missing.readable || missing.writable || missing.directory);
  fs::permissions(file, fs::perms::owner_all);
  fs::remove_all(dir);
}

TEST(FastshapeCase, LettersAndUmlautsByteByByte) {
  EXPECT_EQ(to_upper("atom   "), "ATOM   ");
  EXPECT_EQ(to_lower("Run Title:"), "run title:");
  // In UTF-8 both letters start with C3, and the second bytes differ by 0x20, just as ASCII
  // letters do. The lookup must leave the C3 alone and change the other byte, 84 to A4.
  EXPECT_EQ(to_lower("\xC3\x84"), "\xC3\xA4");  // Ä -> ä
  EXPECT_EQ(to_upper("\xC3\xB6\xC3\xBC"), "\xC3\x96\xC3\x9C");
  EXPECT_EQ(to_lower("A  B"), "a  b");
  // The lookup is by byte: a lone 0x84 changes wherever it stands.
  EXPECT_EQ(to_lower("x\x84"), "x\xA4");
}

TEST(FastshapeRandom, OneSeedOneSequenceAndValuesBelowOne) {
  init_random_seed(12345);
  std::vector<double> first;
  for (int i = 0; i < 5; ++i) first.push_back(random_real());
  // Setting the same seed again must restart the sequence from its first value, bit for bit; runs
  // can be repeated only on this condition.
  init_random_seed(12345);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(random_real(), first[i]);
  init_random_seed(12346);
  EXPECT_NE(random_real(), first[0]);
  // The seed -7 stands for 4294967289.
  init_random_seed(-7);  // negative seeds are words modulo 2^32
  double mean_value = 0;
  for (int i = 0; i < 100000; ++i) {
    const double u = random_real();
    // The float version needs its own upper bound check: a double just below 1, such as
    // 0.99999999, rounds to 1.0f when narrowed.
    const float v = random_real4();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    mean_value += u;
  }
  // The mean of 100000 uniform values scatters by about 0.0009, so the limit is more than five
  // times that. The seed is fixed, so the outcome does not change from run to run.
  EXPECT_NEAR(mean_value / 100000, 0.5, 0.005);
}

TEST(FastshapeNumerics, FactorialTableAndGammaBeyond) {
  EXPECT_EQ(factorial(0), 1.0);
  // A negative argument gives 0 and does not stop.
  EXPECT_EQ(factorial(-1), 0.0);
  EXPECT_EQ(factorial(5), 120.0);
  EXPECT_DOUBLE_EQ(factorial(50), std::tgamma(51.0));
  // Here a relative error of 1e-9 is accepted, whereas 50! has to agree to within a few units in
  // the last place.
  EXPECT_NEAR(factorial(60) / std::tgamma(61.0), 1.0, 1e-9);
}

TEST(FastshapeNumerics, BesselFunctionsMatchTheStandardLibrary) {
  // The largest relative errors are collected over the whole grid and checked once, so a fault
  // gives one figure instead of thousands of failures.
  double worst_j = 0, worst_spherical = 0;
  for (int l = 0; l <= 50; ++l) {
    for (double x = 0.05; x <= 100.0; x += 0.37) {
      const double nu = l + 0.5;
      const double expected = std::cyl_bessel_j(nu, x);
      // For small x and high order the value all but vanishes, J_50(0.05) being near 1e-145, and a
      // relative error there says nothing. Such points are skipped.
      if (std::fabs(expected) > 1e-30) {
        worst_j = std::max(worst_j, std::fabs(bessel_j(nu, x) / expected - 1));
      }
      const double integer_order = std::cyl_bessel_j(static_cast<double>(l), x);
      if (std::fabs(integer_order) > 1e-30) {
        worst_j = std::max(worst_j, std::fabs(bessel_j(l, x) / integer_order - 1));
      }
      const double spherical = std::sph_bessel(l, x);
      if (std::fabs(spherical) > 1e-30) {
        worst_spherical =
            std::max(worst_spherical, std::fabs(spherical_bessel(l, x) / spherical - 1));
      }
    }
  }
  EXPECT_LT(worst_j, 1e-9);
  EXPECT_LT(worst_spherical, 1e-9);
  // Below one machine epsilon the series limit.
  EXPECT_EQ(spherical_bessel(0, 0.0), 1.0);
  EXPECT_EQ(spherical_bessel(3, 1e-17), 0.0);
  EXPECT_EQ(bessel_j(0.0, 0.0), 1.0);
  EXPECT_EQ(bessel_j(1.5, 0.0), 0.0);
  // Y and the derivatives come with J: the Wronskian J Y' - J' Y = 2/(pi x).
  for (double x : {0.3, 1.5, 2.0, 7.5, 40.0}) {
    // Mind the argument order: bessjy takes x first and the order second, bessel_j the other way
    // round. The Wronskian is the check on the two derivatives, which are not compared with the
    // library.
    const auto b = bessjy(x, 3.5);
    EXPECT_NEAR((b.j * b.yp - b.jp * b.y) * std::numbers::pi * x / 2, 1.0, 1e-9) << x;
    EXPECT_NEAR(b.y / std::cyl_neumann(3.5, x), 1.0, 1e-8) << x;
  }
  EXPECT_EQ(failure_text([] { bessjy(-1.0, 0.5); }), " bad arguments in bessjy");
  EXPECT_EQ(failure_text([] { bessjy(1.0, -0.5); }), " bad arguments in bessjy");
}

TEST(FastshapeNumerics, EigenvaluesStatisticsAndTrapezoids) {
  // diag(3, 1) rotated by 45 degrees: [[2, 1], [1, 2]].
  const std::vector<double> matrix = {2, 1, 1, 2};
  std::vector<double> values(2);
  eigenvalues(matrix, values);
  // The set sorts the results, so the test does not depend on the order in which the eigenvalues
  // come out.
  std::multiset<double> found(values.begin(), values.end());
  EXPECT_NEAR(*found.begin(), 1.0, 1e-12);
  EXPECT_NEAR(*found.rbegin(), 3.0, 1e-12);
  // Three values would need a matrix of nine elements, and four are given, so the sizes are
  // refused before any computation.
  std::vector<double> too_few(3);
  EXPECT_EQ(failure_text([&] { eigenvalues(matrix, too_few); }),
            " assertation failure: eigenvalues: input array size mismatch");

  const std::vector<double> x = {2, 4, 4, 4, 5, 5, 7, 9};
  EXPECT_DOUBLE_EQ(mean(x), 5.0);
  // The squared deviations from 5 add up to 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16 = 32, divided by n - 1
  // = 7. For a single value that divisor would be 0, and the result is defined as 0 instead.
  EXPECT_DOUBLE_EQ(std_dev(x), std::sqrt(32.0 / 7));
  EXPECT_EQ(std_dev(std::vector<double>{3.0}), 0.0);
  const std::vector<double> w = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_DOUBLE_EQ(weighted_mean(x, w), 5.0);
  // Equal weights of 1 must reproduce the unweighted result, including the divisor n - 1.
  EXPECT_DOUBLE_EQ(weighted_std_dev(x, w), std::sqrt(32.0 / 7));
  // The values come first and the weights second: (1 x 3 + 3 x 1) / 4 = 1.5; swapped arguments
  // would give the same number here.
  EXPECT_DOUBLE_EQ(weighted_mean(std::vector<double>{1, 3}, std::vector<double>{3, 1}), 1.5);

  // One interval of width 2 with mean height (1 + 3) / 2 gives 4. A single point has no interval
  // and gives 0.
  EXPECT_EQ(trapezoid(2, std::vector<double>{0, 2}, std::vector<double>{1, 3}), 4.0);
  EXPECT_EQ(trapezoid(2, std::vector<float>{0, 2}, std::vector<float>{1, 3}), 4.0f);
  EXPECT_EQ(trapezoid(1, std::vector<double>{0}, std::vector<double>{1}), 0.0);
  // y = x^2 on [0, 1] by 1000 trapezoids: 1/3 + h^2/6.
  std::vector<double> grid(1001), square(1001);
  for (int i = 0; i <= 1000; ++i) {
    grid[i] = i / 1000.0;
    square[i] = grid[i] * grid[i];
  }
  // With h = 0.001 the excess of the rule is 1.67e-7, far above the tolerance, so the test demands
  // the trapezoid sum itself and not merely a good integral.
  EXPECT_NEAR(trapezoid(1001, grid, square), 1.0 / 3 + 1e-6 / 6, 1e-14);
}

TEST(FastshapeThreads, OneThreadRunsEachTaskInline) {
  EXPECT_FALSE(threads_enabled());
  EXPECT_EQ(max_threads(), 1);
  EXPECT_EQ(thread_number(), 0);
  int runs = 0;
  run_task([&] { ++runs; });
  // The second argument does not repeat the task: it still runs once, and it has finished when the
  // call returns, so the counter can be read directly.
  run_task([&] { ++runs; }, 4);
  EXPECT_EQ(runs, 2);
}

TEST(FastshapeValueTypes, CodesDecideEqualityAndNamesArePadded) {
  // Names have a fixed width for their type, 16 for units and weightings, 10 for anisometry and 8
  // for phases. Shorter ones are padded with blanks and longer ones cut, so comparisons with bare
  // words would fail.
  EXPECT_EQ(unit_nanometer.name(), "nanometer       ");
  EXPECT_EQ(anisometry_prolate.name(), "prolate   ");
  EXPECT_EQ(weighting_emphasised_porod.name(), "emphasised porod");
  EXPECT_EQ(phase_particle.name(), "particle");
  EXPECT_TRUE(phase_make(1, "other name") == phase_particle);
  EXPECT_EQ(phase_make(7, "a very long name").name(), "a very l");
  EXPECT_EQ(angular_unit_factor(unit_angstrom), 1.0);
  EXPECT_EQ(angular_unit_factor(unit_nanometer), 0.1);
  // An undefined unit has the factor 0, which would wipe out whatever is multiplied by it, so the
  // unit must be settled before scaling.
  EXPECT_EQ(angular_unit_factor(unit_undefined), 0.0);

  const symmetry p62 = symmetry_make(6, 2);
  EXPECT_EQ(p62.name(), "P62       ");
  EXPECT_EQ(symmetry_main_order(p62), 6);
  EXPECT_EQ(symmetry_secondary_order(p62), 2);
  EXPECT_EQ(symmetry_byte1(p62), 1);
  EXPECT_FALSE(symmetry_flag0(p62) || symmetry_flag1(p62));
  // The code packs the main order 6 into the highest byte, the secondary order 2 into the next and
  // the 1 of symmetry_byte1 below it; the lowest byte is 0.
  EXPECT_EQ(p62.code, 0x06020100u);

  struct row {
    const char* word;
    int n, k;  // 0, 0 when refused
  };
  // A number up to 19 is read as the main order, so p12 is twelvefold and not 1 with 2. In p22 the
  // last 2 is the secondary order, and p222 means the same group. p122 and p102 split into 12 or
  // 10 and 2, while p132, zero orders, a leading zero and stray letters are refused.
  const row rows[] = {{"p1", 1, 1},    {"p19", 19, 1},  {"p12", 12, 1}, {"p22", 2, 2},
                      {"p222", 2, 2},  {"p122", 12, 2}, {"p102", 10, 2}, {"p20", 0, 0},
                      {"p132", 0, 0},  {"p0", 0, 0},    {"p", 0, 0},     {"q2", 0, 0},
                      {"p2x", 0, 0},   {"p012", 0, 0}};
  for (const auto& r : rows) {
    // A refused word comes back as an empty optional, not as a stop, so the caller has to test it
    // before use.
    const auto group = symmetry_from_word(r.word);
    if (r.n == 0) {
      EXPECT_FALSE(group.has_value()) << r.word;
    } else {
      ASSERT_TRUE(group.has_value()) << r.word;
      EXPECT_TRUE(*group == symmetry_make(r.n, r.k)) << r.word;
    }
  }
}

}  // namespace
}  // namespace pelmo::fastshape
