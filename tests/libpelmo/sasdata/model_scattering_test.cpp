// modelscat of the chain-pool generator: caps written back, silence, the C-alpha trace as
// dummy residues (I = I_a + 0.0009·I_b + 0.03·X_ab, I_a the Debye sum with the residue form
// factor), long names, the caller's system block, and the stops (coordinates that no model
// holds among them).
#include "sasdata/model_scattering.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "atom_scattering_support.hpp"
#include "console_capture.hpp"
#include "sasdata/curve_conditioning.hpp"
#include "sasdata/envelope_shell.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/residue_form_factors.hpp"
#include "sys/failure.hpp"
#include "sys/sysinf.hpp"
#include "text_files.hpp"  // for file_lines

namespace pelmo {
namespace {

std::string calpha_trace() {
  std::ifstream in(testing::lysozyme_pdb);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) == 0 && line.substr(12, 4) == " CA ") lines.push_back(line);
  }
  // A directory of a long name: the path passes 40 characters and is used whole.
  const std::string dir = ::testing::TempDir() + "/a_directory_with_a_rather_long_name_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/lysozyme_calpha_trace.pdb";
  testing::write_file(path, lines);
  return path;
}

TEST(Modelscat, ChainPoolFormOnACalphaTrace) {
  const std::string path = calpha_trace();
  ASSERT_GT(path.size(), 40u);
  fill_sysinf();
  const std::string os_word = sysinf().osName, fs_word = sysinf().fsName;
  int n = 150, lmax = 30;
  double rg = 0, dmax = 0;
  std::vector<double> s, intensity;
  const std::string console = testing::console_text_of(
      [&] { modelscat(path, 0.5, rg, dmax, s, intensity, n, lmax, ModelScatteringForm::chain_pool); });
  EXPECT_EQ(console, "");
  EXPECT_EQ(n, 101);
  EXPECT_EQ(lmax, 20);
  ASSERT_EQ(intensity.size(), 101u);
  EXPECT_EQ(sysinf().osName, os_word);
  EXPECT_EQ(sysinf().fsName, fs_word);

  // The same amplitudes from the engine and the shell: all atoms are dummy residues, C = 0.
  cfact();
  agrid(20, 17);
  testing::ModelRun run = testing::run_model(path, 20, s);
  AmplitudeSet b(20, 101);
  testing::console_text_of(
      [&] { border_amplitudes(run.envelope, run.summary.envelope_radius, 20, s, b); });
  std::vector<double> ia(101), ib(101), xab(101);
  intsum(run.a, 0, 20, 101, ia);
  intsum(b, 0, 20, 101, ib);
  cross(run.a, b, 0, 20, 101, xab);
  std::vector<double> grid(residue_grid_points), correction(residue_grid_points);
  ResidueCurveTable curves;
  char kind = 'A';
  ffstore(grid, curves, correction, kind);
  std::vector<double> average(101), factor(101);
  regrid(residue_grid_points, grid, curves.column(22), 101, s, average);
  regrid(residue_grid_points, grid, correction, 101, s, factor);
  const std::vector<double> debye = testing::debye_sum(
      testing::typed_atoms(path), s,
      [&](std::size_t, int k) { return average[k] * std::sqrt(factor[k]); });
  for (int k = 0; k < 101; ++k) {
    EXPECT_NEAR(intensity[k] / (ia[k] + 0.0009 * ib[k] + 0.03 * xab[k]), 1.0, 1e-12)
        << "s = " << s[k];
    EXPECT_NEAR(ia[k] / debye[k], 1.0, s[k] <= 0.1 ? 2e-5 : 1e-3) << "s = " << s[k];
  }
  // The residue curves rise at small s, so the trace's curve rises too: a negative Rg.
  const double y = 3 * std::log(intensity[0] / intensity[1]) / (s[1] * s[1]);
  EXPECT_NEAR(rg, (y < 0 ? -1 : 1) * std::sqrt(std::fabs(y)), 1e-9);
  EXPECT_NEAR(dmax, envelope_geometry(run.envelope).diameter, 1e-9);
}

TEST(Modelscat, Stops) {
  int n = 11, lmax = 5;
  double rg = 0, dmax = 0;
  std::vector<double> s, intensity;
  struct Case {
    std::string file;
    double s_max;
    std::string message;
  };
  const std::string trace = calpha_trace();
  std::vector<Case> cases = {Case{"no_such_model.pdb", 0.5, " Error -- File does not exist "},
                             Case{trace, -0.1, " Wrong Smax "},
                             Case{trace, 0.0, " ANGLIN ==> Fatal error: two equal abscissae"}};
  // A coordinate that no model holds (an exponent, NaN, infinite) in the third record: the
  // centring stops at it, naming the record and the file.
  const std::vector<std::string> records = testing::file_lines(trace);
  for (const char* x : {"1e30", "nan", "-inf"}) {
    std::vector<std::string> spoiled = records;
    spoiled[2].replace(30, 8, std::string(8 - std::string(x).size(), ' ') + x);
    const std::string path = trace.substr(0, trace.size() - 4) + "_" + x + ".pdb";
    testing::write_file(path, spoiled);
    cases.push_back({path, 0.5,
                     "\n ERROR: Error reading (X,Y,Z) in string :\n\n " +
                         spoiled[2].substr(0, 54) + "\n\n in file " + path});
  }
  for (const Case& c : cases) {
    try {
      testing::console_text_of([&] {
        modelscat(c.file, c.s_max, rg, dmax, s, intensity, n, lmax, ModelScatteringForm::chain_pool);
      });
      ADD_FAILURE() << c.message;
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()), c.message);
    }
  }
  n = 1;
  testing::console_text_of([&] {
    modelscat(trace, 0.3, rg, dmax, s, intensity, n, lmax, ModelScatteringForm::chain_pool);
  });
  EXPECT_EQ(n, 2);  // fewer than two points are raised to two
}

}  // namespace
}  // namespace pelmo
