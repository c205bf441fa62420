// The monitor's commands of the data set and the minimisers, run in the test's process:
// METHOD's table of cases, CHECK's limits and items, RUN and CONTINUE, the exit dialogue,
// LOAD and the resets.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "monitor_fixture.hpp"
#include "sys/units.hpp"

namespace pelmo::quarn {
namespace {

class Commands : public testing_monitor::MonitorRun {
 protected:
  // Runs the lines from a command file in automatic mode (MODE,AUTO from the terminal).
  int run_automatic(const std::string& lines) {
    std::ofstream("quarn.cmd") << lines;
    std::ofstream("quarn.inp") << "\n";
    const int status = run("MODE,AUTO\n");
    close_unit(3);
    close_unit(4);
    data().crUnit = data().drUnit = 5;
    data().MODEE4 = interactive_mode;
    return status;
  }
};

// One case of METHOD: lines typed (interactive) or in the command file (automatic).
struct MethodCase {
  std::string what;
  bool automatic;
  std::string input;
  int method;  // expected status element 2
  int element, value;  // another element and its expected value (0: none)
};

TEST_F(Commands, MethodTable) {
  const MethodCase cases[] = {
      {"only the leading letters count", false, "METHOD,FLETCHER-REEVES\n", 1, 0, 0},
      {"BR is Broyden", false, "METHOD,BR\n", 8, 0, 0},
      {"SA and NM begin the parts", false, "METHOD,SAM-NMX\n", 18, 0, 0},
      {"bfgs has no parts: asked", false, "METHOD,bfgs\nF-R\n", 1, 0, 0},
      {"B-R selects nothing: asked, empty answer", false, "METHOD,B-R\n\n", 7, 0, 0},
      {"SB keeps its mode", false, "METHOD,SB,2\nMETHOD,F-R\nMETHOD,SB\n", 12, 55, 2},
      {"S-B before any mode", false, "METHOD,S-B\n", 12, 55, 0},
      {"M-C offers 1000 per free variable", false, "SET,S,36,3\nMETHOD,M-C\n\n", 16, 33, 3000},
      {"M-C in automatic mode", true, "SET,S,36,3\nMETHOD,M-C\nEXIT\n", 16, 33, 3000},
      {"M-C with tries and deviate", false, "METHOD,M-C,500,0.1\n", 16, 43, 1},
      {"C-D alone searches all", false, "SET,S,56,2\nMETHOD,C-D\n", 14, 56, 0},
      {"C-D,0 from the terminal is C-D", false, "METHOD,C-D,0\n", 14, 56, 0},
  };
  for (const MethodCase& m : cases) {
    const int status = m.automatic ? run_automatic(m.input) : run(m.input);
    EXPECT_EQ(status, monitor_exit) << m.what;
    EXPECT_EQ(data().stat(st::method), m.method) << m.what;
    if (m.element != 0) {
      EXPECT_EQ(data().stat(m.element), m.value) << m.what;
    }
  }
  run("METHOD,bfgs\nB-F-G-S\n");
  EXPECT_TRUE(shows(" What is the method of minimization? ......... < B-F-G-S >: ")) << screen_;
  run("SET,S,36,3\nMETHOD,M-C\n\n");
  EXPECT_TRUE(shows("< 3000 >")) << screen_;
  run("METHOD,M-C,500,0.1\n");
  EXPECT_EQ(data().stat(st::max_evaluations), 500);
  EXPECT_EQ(data().deviat[0], 0.1);
  EXPECT_EQ(data().deviat[127], 0.1);
  EXPECT_EQ(run_automatic("METHOD,C-D,0\nEXIT\n"), monitor_failure);
  EXPECT_TRUE(shows(" COMMAND \"METHOD,C-D,0\" WAS FAILED TO EXECUTE\n"));
  EXPECT_EQ(data().stat(st::method), 0);
}

TEST_F(Commands, CheckDefaultLimits) {
  struct Limits {
    std::string what;
    int n, method, iterations, evaluations, expected_iterations, expected_evaluations;
  };
  const Limits cases[] = {
      {"10 free variables, quasi-Newton", 10, 7, 0, 0, 100, 2800},
      {"one free variable", 1, 7, 0, 0, 1, 50},
      {"simplex: the larger of both", 2, 15, 700, 400, 700, 700},
      {"simplex without maxNFE", 2, 15, 0, 0, 600, 600},
      {"defined limits stay", 10, 7, 33, 44, 33, 44},
  };
  for (const Limits& l : cases) {
    data().iFixer.fill(1);
    const std::string lines = "SET,S,1,3\nSET,S,2," + std::to_string(l.method) + "\nSET,S,35," +
                              std::to_string(l.n) + "\nSET,S,38,1\nSET,S,34," +
                              std::to_string(l.iterations) + "\nSET,S,33," +
                              std::to_string(l.evaluations) + "\nCHECK\n";
    EXPECT_EQ(run(lines), monitor_exit) << l.what;
    EXPECT_EQ(data().stat(st::max_iterations), l.expected_iterations) << l.what;
    EXPECT_EQ(data().stat(st::max_evaluations), l.expected_evaluations) << l.what;
    EXPECT_TRUE(shows(" Data set is complete\n")) << l.what << screen_;
  }
}

}  // namespace
}  // namespace pelmo::quarn
