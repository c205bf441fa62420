// The scripted window run that atomscatqw and neutscatqw share (their common front end): the
// PDB dialog chosen, the data dialog cancelled so that its name is typed, the fit plot, and the
// result files equal to the console program's on the same answers; and the help text of the
// build.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "subprocess.hpp"         // for run_process
#include "window_build_runs.hpp"  // for WindowBuildRun, trace_lines

namespace pelmo::testing {

struct AtomWindowCase {
  std::string program;      // the console program; the window build adds "qw"
  std::string data_file;    // in the test's folder with lysozyme.pdb
  std::string data_prompt;  // the typed question after the cancelled dialog
  std::string answers;      // after the option and the model name: up to the end
};

inline void expect_atom_window_run(WindowBuildRun& test, const AtomWindowCase& c) {
  const ProcessRun console = test.console_run(c.program, {"lysozyme.pdb", c.data_file},
                                              "0\nlysozyme.pdb\n" + c.answers);
  ASSERT_EQ(console.exit_status, 0) << console.output;
  test.script("file -> " + (test.dir() / "lysozyme.pdb").string() + "\nfile -> cancel\nkey Enter\n");
  const ProcessRun window =
      run_process(WindowBuildRun::program_path(c.program + "qw"), {}, {"0\n" + c.answers});
  ASSERT_EQ(window.exit_status, 0) << window.output << window.errors;
  const std::string t = test.trace();
  EXPECT_EQ(trace_lines(t, "file-dialog filters \"PDB files(*.pdb)\" \"*.pdb\" \"PDB entries(*.ent)\" "
                           "\"*.ent\" ").size(),
            1u)
      << t;
  EXPECT_EQ(trace_lines(t, "file-dialog filters \"DATA files(*.dat)\" \"*.dat\" ").size(), 1u);
  EXPECT_NE(t.find(" title \"***  PLEASE SELECT THE PDB FILE NAME  ***\"\n"), std::string::npos);
  EXPECT_NE(t.find(" title \"***  PLEASE SELECT THE DATA FILE NAME  ***\"\n"), std::string::npos);
  EXPECT_EQ(window.output.find("Brookhaven file name"), std::string::npos) << "chosen";
  EXPECT_NE(window.output.find(c.data_prompt), std::string::npos) << "asked after the cancel";
  EXPECT_EQ(window.output.find("/help for batch mode use"), std::string::npos);
  EXPECT_NE(console.output.find("  Type " + c.program + " /help for batch mode use"),
            std::string::npos);
  EXPECT_EQ(trace_lines(t, "open-graphics 15 ").size(), 1u);
  EXPECT_EQ(trace_lines(t, "wait key 15").size(), 1u);
  test.expect_same_files({"lysozyme00.log", "lysozyme00.int", "lysozyme00.fit", "lysozyme00.flm",
                          "lysozyme00.sav", "lysozyme00.alm"});
}

// The help text of the build is the suite directory's Doc/<Program>/<program>.txt: Help/About
// shows its ABOUT part in a box, before the first question.
inline void expect_help_about(WindowBuildRun& test, const std::string& program,
                              const std::string& folder) {
  const std::filesystem::path doc = test.dir() / "suite/Doc" / folder;
  std::filesystem::create_directories(doc);
  std::ofstream(doc / (program + ".txt"))
      << "%%%ABOUT\n " << program << ": scattering of atomic models\n%%%INSTRUCTIONS\n"
      << " Answer the questions.\n%%%END\n";
  test.script("menu \"Help\" \"About\"\nbox -> ok\n");
  unsetenv("PELMO_WINDOW_CONSOLE");
  const ProcessRun run = run_process(WindowBuildRun::program_path(program + "qw"), {});
  EXPECT_EQ(run.exit_status, 1) << "no answer to the option after the box";
  EXPECT_EQ(trace_lines(test.trace(), "box \"ABOUT\" \"  " + program +
                                          ": scattering of atomic models \" [ok]")
                .size(),
            1u)
      << test.trace();
}

}  // namespace pelmo::testing
