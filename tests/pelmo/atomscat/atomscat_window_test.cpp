// The window build of atomscat run offscreen on lysozyme.pdb and the lysozyme curve: the PDB
// dialog chosen, the data dialog cancelled so that the name is typed, the fit plot, the result
// files equal to the console program's on the same answers, no batch hint, the help text, and
// a run that nothing answers ending at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "atom_window_run.hpp"
#include "window_build_runs.hpp"

namespace {

namespace fs = std::filesystem;

class AtomscatWindow : public pelmo::testing::WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    for (const char* name : {"lysozyme.pdb", "lysozyme_saxs.dat"})
      fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / name, name);
  }
};

TEST_F(AtomscatWindow, ChosenModelTypedDataAndTheFitPlot) {
  // The grid defaults, no hydrogens, a fit to the curve without constant, the plot.
  pelmo::testing::expect_atom_window_run(
      *this, {"atomscat", "lysozyme_saxs.dat", "Enter data file",
              "\n\n\n\nN\nY\nlysozyme_saxs.dat\nN\n1\n\nY\nN\n"});
}

TEST_F(AtomscatWindow, HelpTextOfTheSuiteDirectory) {
  pelmo::testing::expect_help_about(*this, "atomscat", "Atomscat");
}

TEST_F(AtomscatWindow, UnansweredQuestionEndsTheRun) {
  expect_unanswered_end("atomscatqw", 20,
                        "Enter your option ...................... <            0 >:");
}

}  // namespace
