// The window build of neutscat run offscreen on lysozyme.pdb and the conalbumin SANS curve:
// the PDB dialog chosen, the data dialog cancelled so that the name is typed, the fit plot,
// the result files equal to the console program's on the same answers, no batch hint, the help
// text, and a run that nothing answers ending at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "atom_window_run.hpp"
#include "window_build_runs.hpp"

namespace {

namespace fs = std::filesystem;

class NeutscatWindow : public pelmo::testing::WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples/lysozyme.pdb", "lysozyme.pdb");
    fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples/conalbumin_sans.dat", "sans.dat");
  }
};

TEST_F(NeutscatWindow, ChosenModelTypedDataAndTheFitPlot) {
  // L 15, order 17, smax 0.45, 46 points, chain A 0.5, D2O 1.5 (asked again) then 0.9, f,
  // ρs, a fit: the plot, no other set, no new limits.
  pelmo::testing::expect_atom_window_run(
      *this, {"neutscat", "sans.dat", "File name (experimental data)",
              "\n\n0.45\n46\n0.5\n1.5\n0.9\n\n\nY\nsans.dat\n1\n\nY\nN\nN\n"});
}

TEST_F(NeutscatWindow, HelpTextOfTheSuiteDirectory) {
  pelmo::testing::expect_help_about(*this, "neutscat", "Neutscat");
}

TEST_F(NeutscatWindow, UnansweredQuestionEndsTheRun) {
  expect_unanswered_end("neutscatqw", 20,
                        "Enter your option ...................... <            0 >:");
}

}  // namespace
