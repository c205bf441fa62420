// The distance-distribution reader: the last run, markers in any case, the s = 0 row, the
// unit rule, the log block and the stops.
#include <gtest/gtest.h>

#include "scratch_path.hpp"

#include <filesystem>
#include <sstream>

#include "class_log_impl.hpp"
#include "class_pdis_impl.hpp"
#include "pdis_fixture.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo::fastshape {
namespace {

using testing::pdis_run;
using testing::write_pdis_file;

// Writes synthetic distance-distribution files through the fixture, reads them with pdis_read and
// checks the fields, the log text or the stop. The reader fills a pdis_file from the last run in
// the file and settles the angular unit, converting to angstrom where needed; pdis_log then prints
// from that result. The tests vary one thing at a time against a small valid run, either in the
// run structure or in the finished text. Stops arrive as thrown Failure objects and are compared
// as strings through this helper.
std::string failure_text(auto&& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(no stop)";
}

pdis_run small_run(double dmax, double s_last) {
  pdis_run run;
  run.dmax = dmax;
  run.curve = {{0.0, 0, 0, 0, 900.0}, {s_last / 4, 0, 0, 0, 800.0},
               {s_last / 2, 700.0, 5.0, 710.0, 705.0}, {s_last, 100.0, 2.0, 101.0, 99.0}};
  run.pr = {{0.0, 0.0, 0.0}, {dmax / 2, 3.5, 0.1}, {dmax, 0.0, 0.0}};
  return run;
}

class PdisReader : public ::testing::Test {
 protected:
  std::string path = testing::scratch_path("reader.out").string();
  // Runs after a failed ASSERT as well, so an aborted case leaves no file behind.
  void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(PdisReader, LastRunWithItsHeaderAndTables) {
  // The runs differ in diameter, largest s, title and case of the markers, so a value left over
  // from the first run shows up in the checks.
  pdis_run first = small_run(80.0, 0.4);
  first.title = "first run";
  pdis_run second = small_run(60.0, 0.5);
  second.upper_case = false;
  second.title = "lysozyme in buffer";
  write_pdis_file(path, {first, second});
  pdis_file file;
  pdis_read(file, path, unit_undefined);
  // Text fields have a fixed width of 78: 18 letters here and 60 blanks behind them. The log
  // further down prints the title without these blanks.
  EXPECT_EQ(file.title, "lysozyme in buffer" + std::string(78 - 18, ' '));
  EXPECT_EQ(file.input_file.substr(0, 10), "sphere.dat");
  EXPECT_EQ(file.input_file.size(), 78u);
  EXPECT_DOUBLE_EQ(file.dmax, 60.0);
  EXPECT_DOUBLE_EQ(file.rg, 23.2);  // E11.3 keeps three digits
  ASSERT_EQ(file.curve.size(), 4u);  // the s = 0 row with its I reg is kept
  EXPECT_EQ(file.curve[0][0], 0.0);
  EXPECT_EQ(file.curve[0][4], 900.0);
  EXPECT_EQ(file.curve[2][3], 710.0);
  ASSERT_EQ(file.pr.size(), 3u);
  EXPECT_EQ(file.pr[1][1], 3.5);
  // No unit was given; a diameter of 60 and a largest s of 0.5 lead to angstrom, so the values
  // above are unscaled.
  EXPECT_TRUE(file.unit == unit_angstrom);

  std::istringstream in;
  std::ostringstream out;
  {
    // Console output goes to the string stream while this object lives; the block ends before the
    // text is compared.
    ConsoleRedirect redirect(in, out);
    log run_log;
    pdis_log(file, run_log);
  }
  EXPECT_EQ(out.str(),
            "PDIS file:\n"
            "Title ............................................ : lysozyme in buffer\n"
            "Angular units .................................... : angstrom\n"
            "Maximum particle diameter [Angstrom] ............. : 60.0\n"
            "Radius of gyration [Angstrom] .................... : 23.2\n"
            "Minimum s [1/Angstrom] ........................... : 0.00\n"
            "Maximum s [1/Angstrom] ........................... : 0.500\n");
}

TEST_F(PdisReader, UnitRuleAtItsBounds) {
  struct row {
    double dmax, s_last;
    angular_unit given, expected;
  };
  // With no unit given, nanometer is chosen when the diameter is below 30 and the largest s is
  // above 1. Both bounds are strict, and one failed condition is enough for angstrom. A given unit
  // wins even against the numbers, as in the last row.
  const row rows[] = {
      {25.0, 2.5, unit_undefined, unit_nanometer},
      {30.0, 2.5, unit_undefined, unit_angstrom},   // dmax exactly 30
      {25.0, 1.0, unit_undefined, unit_angstrom},   // largest s exactly 1
      {25.0, 2.5, unit_angstrom, unit_angstrom},    // given units are kept
      {80.0, 0.3, unit_nanometer, unit_nanometer},
  };
  for (const auto& r : rows) {
    write_pdis_file(path, {small_run(r.dmax, r.s_last)});
    pdis_file file;
    pdis_read(file, path, r.given);
    EXPECT_TRUE(file.unit == r.expected) << r.dmax << " " << r.s_last;
    // Lengths are divided by the factor and s is multiplied by it. In the first row a diameter of
    // 25 becomes 250, the middle r of 12.5 becomes 125, and the largest s of 2.5 becomes 0.25.
    const double factor = r.expected == unit_nanometer ? 0.1 : 1.0;
    EXPECT_NEAR(file.dmax, r.dmax / factor, 1e-9);
    EXPECT_NEAR(file.pr[1][0], r.dmax / 2 / factor, 1e-9);
    EXPECT_NEAR(file.curve[3][0], r.s_last * factor, 1e-12);
  }
}

TEST_F(PdisReader, StopsOnMissingFilesHeadersAndTables) {
  EXPECT_EQ(failure_text([&] {
              pdis_file file;
              pdis_read(file, path + ".none", unit_undefined);
            }),
            " " + path + ".none: open failed");
  write_pdis_file(path, {});
  // Banner and title are there but the file ends before the real-space range, which is a read
  // error and not an empty result.
  std::ofstream(path) << "           ####    P D I S\n Run title: nothing else\n";
  EXPECT_EQ(failure_text([&] {
              pdis_file file;
              pdis_read(file, path, unit_undefined);
            }),
            " " + path + ": read error");
  pdis_run no_pr = small_run(60, 0.5);
  // The table heading is still written, so the stop depends on the missing rows, not on a missing
  // heading.
  no_pr.pr.clear();
  write_pdis_file(path, {no_pr});
  EXPECT_EQ(failure_text([&] {
              pdis_file file;
              pdis_read(file, path, unit_undefined);
            }),
            " " + path + ": no distance distribution in the last run");
  pdis_run no_curve = small_run(60, 0.5);
  no_curve.curve.clear();
  write_pdis_file(path, {no_curve});
  EXPECT_EQ(failure_text([&] {
              pdis_file file;
              pdis_read(file, path, unit_undefined);
            }),
            " " + path + ": no scattering curve in the last run");
  // A malformed number in the fixed columns of the real-space range.
  std::string text = testing::pdis_run_text(small_run(60, 0.5));
  // The replacement has the same length, so the columns stay in place. The message quotes the
  // whole nine-character field, including its four leading blanks.
  text.replace(text.find("60.00"), 5, "6x.00");
  std::ofstream(path) << text;
  EXPECT_EQ(failure_text([&] {
              pdis_file file;
              pdis_read(file, path, unit_undefined);
            }),
            " " + path + ": unreadable number in the header:     6x.00");
  // Arbitrary bytes: a message, never a crash.
  constexpr char bytes[] = "\x00\xff P D I S \x01\n\n";
  // The length is passed explicitly because the text starts with a zero byte, at which a plain C
  // string would end; the minus one drops the terminator.
  std::ofstream(path, std::ios::binary) << std::string(bytes, sizeof bytes - 1);
  EXPECT_EQ(failure_text([&] {
              pdis_file file;
              pdis_read(file, path, unit_undefined);
            }),
            " " + path + ": read error");
}

TEST_F(PdisReader, FileWithoutBannerIsReadFromItsSecondLine) {
  std::string text = testing::pdis_run_text(small_run(60, 0.5));
  // What is now the first line is the blank one after the banner, so skipping it loses nothing and
  // the whole curve is still found.
  text = text.substr(text.find('\n') + 1);  // no banner
  std::ofstream(path) << text;
  pdis_file file;
  pdis_read(file, path, unit_undefined);
  EXPECT_EQ(file.curve.size(), 4u);
}

}  // namespace
}  // namespace pelmo::fastshape
