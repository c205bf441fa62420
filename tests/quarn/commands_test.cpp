// The monitor's commands of the data set and the minimisers, run in the test's process:
// METHOD's table of cases, CHECK's limits and items, RUN and CONTINUE, the exit dialogue,
// LOAD and the resets.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "monitor_fixture.hpp"
#include "quarn/objective.hpp"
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

TEST_F(Commands, RunWithNothingDefinedAsksInOrder) {
  // PROBLEM's kind, the added constant, METHOD, the missing tolerance multiplier (the switch is
  // on), the report's pause and the run's question. (No stochastic method here: the generators'
  // first-call state belongs to their own tests in this process.)
  EXPECT_EQ(run("SET,T,M,ON\nRUN\nTEST,10\n\n\n1\n\n\nEXIT\nY\nY\n"), monitor_exit);
  const std::string asked[] = {" Problem to be solved is not defined!\n",
                               "Specify the problem to be solved [ User / Test ]",
                               "Add a constant to the function",
                               " Method for minimization is not defined!\n",
                               "What is the method of minimization?",
                               " Parameter \"tolScl\" not specified!\n",
                               " tolerance multiplier switch?",
                               " QUARN --- Version 5.6 rev. 09 May 02 03:30 reports current information:\n",
                               " ===> Press CR to continue",
                               " Continue? [ Y / N ]",
                               " E4FOM1 --- Search stopped. The reason:\n",
                               "Are you sure of the solution?",
                               " Remember to save your results before you leave \"QUARN\"!\n",
                               "Exit now?",
                               "            Well, absolute accuracy requires infinite time...\n"};
  std::size_t from = 0;
  for (const std::string& text : asked) {
    const std::size_t at = screen_.find(text, from);
    ASSERT_NE(at, std::string::npos) << text << screen_;
    from = at;
  }
  EXPECT_EQ(data().stat(st::method_executed), 7);
  EXPECT_EQ(data().tolScl, 1);
  EXPECT_NEAR(data().xEnd[0], 8.16497, 1e-5);  // √(200/3), the local minimum
}

TEST_F(Commands, ExitDialogue) {
  EXPECT_EQ(run("EXIT\n"), monitor_exit);
  EXPECT_FALSE(shows("Are you sure"));  // no evaluation yet: no question
  // Not sure: the Monte-Carlo method is proposed and the monitor goes on.
  EXPECT_EQ(run("PROBLEM,TEST,10\n\nEXIT\nN\n\nSET,S,7,4\nEXIT\nY\nN\nEXIT\nY\nY\n"),
            monitor_exit);
  EXPECT_TRUE(shows(" Try to use Monte-Carlo or Nelder-Mead scheme.\n"));
  EXPECT_EQ(data().stat(st::message_level), 4);
  EXPECT_EQ(data().stat(st::method), 16);
}

TEST_F(Commands, RunMessageLevelAndContinue) {
  // A message level of 12 (kept at the check's question) is lowered to 1 for the run.
  EXPECT_EQ(run("PROBLEM,TEST,1\n\n\n\n\nMETHOD,B-F\nMAXI,5\nMESSAGE,12\nRUN\nN\n\n\n"
                "CONTINUE\n\nMETHOD,F-R\nCONTINUE\n\n\n\nEXIT\nY\nY\n"),
            monitor_exit);
  EXPECT_EQ(data().stat(st::message_level), 1);
  EXPECT_EQ(data().stat(st::method_executed), 1);
  EXPECT_EQ(data().stat(st::computation_mode), 0);  // CONTINUE after a new METHOD is a RUN
  // CONTINUE after the iteration limit: five more iterations from the kept state, no report.
  const std::size_t first = screen_.find(" (total number of function evaluations =     97 ).\n");
  const std::size_t resumed = screen_.find(" (total number of function evaluations =    163 ).\n");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(resumed, std::string::npos);
  EXPECT_EQ(screen_.find("reports current information", first), screen_.find("reports current information", resumed));
  EXPECT_TRUE(shows("Chosen algorithm ---- : Fletcher-Reeves\n"));
}

TEST_F(Commands, BoundedMethodStartAboveItsUpperBound) {
  EXPECT_EQ(run("PROBLEM,TEST,9\n\n\nMETHOD,SB\nLOAD,TERMINAL,BL,ALL,-20\nRUN\n-30\n100\n-30\n100\n"
                "\n\nEXIT\nY\nY\n"),
            monitor_exit);
  // Each violated bound in turn: the message, the bound set to the start, its LOAD asked.
  EXPECT_TRUE(shows(" E4MON1 -E- Wrong UPPER bound for 1-th variable:\n"
                    "            -20.00,  minimum = -4.000.\n"
                    " Parameter \"bU,1\" not specified!\n"));
  EXPECT_TRUE(shows(" E4MON1 -E- Wrong UPPER bound for 2-th variable:\n"));
  EXPECT_TRUE(shows(" Parameter \"bU,2\" not specified!\n"));
  EXPECT_EQ(data().BU[0], 100);
  EXPECT_EQ(data().BL[1], -30);
  EXPECT_GT(data().stat(st::evaluations), 1);  // and then the run
}

// x1² + x2² from (1, 2), remembering the output level of each evaluation.
class RecordingProblem : public testing_hosts::FunctionProblem {
 public:
  RecordingProblem()
      : FunctionProblem([](std::span<const double> x) { return x[0] * x[0] + x[1] * x[1]; },
                        {1.0, 2.0}) {}
  double userf(DataSet& data, std::span<double> x) override {
    levels.push_back(data.stat(104));
    return FunctionProblem::userf(data, x);
  }
  std::vector<int> levels;
};

TEST_F(Commands, ProblemForms) {
  EXPECT_EQ(run("PROBLEM,TEST,3\n\nPROBLEM,5\n\nEXIT\nY\nY\n"), monitor_exit);
  EXPECT_EQ(data().stat(st::problem), 5);  // PROBLEM,TEST,5
  EXPECT_EQ(data().nVar(), 3);
  EXPECT_EQ(data().xEnd[0], data().xStart[0]);
  EXPECT_EQ(data().fEnd, data().fStart);
  EXPECT_EQ(data().stat(st::evaluations), 1);
  EXPECT_EQ(run("PROBLEM,TEST,2,8\n\n\nEXIT\nY\nY\n"), monitor_exit);
  EXPECT_EQ(data().nVar(), 8);
  EXPECT_EQ(run_automatic("PROBLEM,TEST,LIST\nEXIT\n"), monitor_exit);
  EXPECT_TRUE(shows(" Test functions are as follows:\n\n  1 ... Rosenbrock" + std::string(40, ' ') + "\n"));
  EXPECT_TRUE(shows(" 19 ... ... UNDEFINED ..." + std::string(33, ' ') + "\n   The built-in test problems"));
  RecordingProblem user;
  use_problem(user);
  // USER,D before a user problem sets it up; USER,O,3 evaluates once at level 3.
  EXPECT_EQ(run("PROBLEM,USER,D\nPROBLEM,USER,O,3\nEXIT\nY\nY\n"), monitor_exit);
  EXPECT_EQ(data().stat(st::problem), user_problem_code);
  EXPECT_EQ(user.levels, (std::vector<int>{0, 3}));
  EXPECT_EQ(data().stat(104), 0);
  EXPECT_EQ(data().fEnd, 5);
  // PROBLEM alone with the user problem current sets it up again.
  user.levels.clear();
  EXPECT_EQ(run("PROBLEM,USER\nPROBLEM\nPROBLEM,USER,O\n-1\n2\nEXIT\nY\nY\n"), monitor_exit);
  EXPECT_EQ(data().stat(st::evaluations), 2);  // the second set-up started the count again
  EXPECT_EQ(user.levels.back(), 2);
}

TEST_F(Commands, LoadVariableCount) {
  EXPECT_EQ(run("LOAD,,NVAR,128\n"), monitor_exit);
  EXPECT_EQ(data().nVar(), 128);
  EXPECT_EQ(data().stat(st::free_variables), 128);
  EXPECT_EQ(data().FrlErr, std::numeric_limits<double>::epsilon());
  constexpr std::string_view question = " Enter total number of problem variables .......";
  EXPECT_EQ(run("LOAD,,NVAR,129\n3\n"), monitor_exit);
  EXPECT_TRUE(shows(" NUMBER OF VARIABLES = ( 129 ) IS OUTSIDE OF PERMITTED RANGE!\n"));
  EXPECT_TRUE(shows(std::string(question)));
  EXPECT_EQ(data().nVar(), 3);
  // The element reader takes a value 0 as none given: it asks at once.
  EXPECT_EQ(run("LOAD,,NVAR,0\n3\n"), monitor_exit);
  EXPECT_TRUE(shows(std::string(question)));
  EXPECT_EQ(data().nVar(), 3);
  EXPECT_EQ(run_automatic("LOAD,,NVAR,129\nEXIT\n"), monitor_failure);
  EXPECT_TRUE(shows(" COMMAND \"LOAD,,NVAR,129\" WAS FAILED TO EXECUTE\n"));
}

TEST_F(Commands, LoadStartingPoint) {
  // Without nVar the count is asked first.
  EXPECT_EQ(run("LOAD,,XSTART\n2\n5 6\n"), monitor_exit);
  EXPECT_TRUE(shows(" Enter total number of problem variables ......."));
  EXPECT_TRUE(shows(" argument values?"));
  EXPECT_EQ(data().xStart[0], 5);
  EXPECT_EQ(data().xStart[1], 6);
  EXPECT_EQ(data().xEnd[1], 6);
  EXPECT_EQ(data().stat(st::x_start_defined), 1);
  EXPECT_EQ(data().stat(st::f_start_defined), 0);
  // LOAD,XSTART,1,2 is LOAD,TERMINAL,XSTART,1,2 (LOAD,FILE,... in automatic mode): element 1
  // becomes 2.
  EXPECT_EQ(run("SET,S,35,3\nLOAD,XSTART,1,2,3\n"), monitor_exit);
  EXPECT_EQ(data().xStart[0], 2);
  EXPECT_EQ(run_automatic("SET,S,35,3\nLOAD,XSTART,1,7,3\nEXIT\n"), monitor_exit);
  EXPECT_EQ(data().xStart[0], 7);
  // FILE=name opens the data source file first.
  std::ofstream("points.dat") << "xStart\n1.5 2.5\n";
  EXPECT_EQ(run("SET,S,35,2\nLOAD,FILE=points.dat,XSTART\n"), monitor_exit);
  EXPECT_EQ(data().xStart[0], 1.5);
  EXPECT_EQ(data().xStart[1], 2.5);
  EXPECT_NE(data().stat(st::source_file_open), 0);
  close_unit(data().drUnit);
}

TEST_F(Commands, LoadByMethod) {
  EXPECT_EQ(run("METHOD,N-M\nMAXI,500\n"), monitor_exit);
  EXPECT_EQ(data().stat(st::max_evaluations), 500);
  EXPECT_TRUE(shows(" The method \"downhill simplex (Nelder and Mead)\"\n"
                    " assumes the use of  maxNFE  rather than  maxITR.\n"
                    " maxNFE  will now be set equal to  maxITR.\n"));
  EXPECT_EQ(run("METHOD,F-R\nLOAD,,HCOND\n"), monitor_exit);
  EXPECT_TRUE(shows(" \"hCond\" is not used in this context (min. method, etc.)\n"));
  EXPECT_EQ(data().stat(44), 0);
}

TEST_F(Commands, FixingDialogue) {
  for (const char* end : {"0", "4", ""}) {
    data().iFixer.fill(1);
    EXPECT_EQ(run(std::string("SET,S,35,3\nLOAD,,IFIXER\n2\nN\n1\n\n") + end + "\n"), monitor_exit);
    EXPECT_EQ(data().iFixer[0], 0) << end;
    EXPECT_EQ(data().iFixer[1], 1) << end;
    EXPECT_EQ(data().iFixer[2], 1) << end;
    EXPECT_TRUE(shows(" iFixer CHANGED\n"));
    EXPECT_EQ(data().stat(st::free_variables), 2);
    EXPECT_EQ(data().BL[0], data().xStart[0]);
    EXPECT_EQ(data().stat(st::x_start_defined), 1);
    EXPECT_EQ(data().stat(st::f_start_defined), 0);
  }
}

TEST_F(Commands, LoadUnchangedResetsInFull) {
  // Everything the sequence asks for is defined, but its nVar step resets the data set in full,
  // so the steps, tolerances and the noise after it are asked again.
  const std::string defined = "PROBLEM,TEST,10\n\nSET,S,39,1\nSET,S,40,1\nSET,S,41,1\nSET,S,45,1\n"
                              "SET,S,53,1\nSET,S,54,1\nSET,S,59,1\nSET,S,3,7\n";
  EXPECT_EQ(run(defined + "LOAD,,UN\n0.3\n1e-9\n1e-8\n1e-6\n2\n1\nEXIT\nY\nY\n"), monitor_exit);
  EXPECT_EQ(data().stat(st::method_executed), 0);
  EXPECT_EQ(data().nVar(), 1);
  EXPECT_FALSE(shows("Enter total number of problem variables"));  // nVar kept
  EXPECT_TRUE(shows(" absolute values of initial search steps? "));
  EXPECT_EQ(data().xStep[0], 0.3);
  EXPECT_EQ(data().FrlErr, 1e-6);
  EXPECT_EQ(data().stat(45), 1);
  EXPECT_TRUE(shows(" \"hCond\" is not used in this context (min. method, etc.)\n"));
}

TEST_F(Commands, Resets) {
  EXPECT_EQ(run("SET,S,35,2\nSET,S,59,1\nRESET\n"), monitor_exit);
  EXPECT_EQ(data().stat(59), 1);
  EXPECT_EQ(run("SET,S,35,2\nSET,S,59,1\nRESET,ALL\n"), monitor_exit);
  EXPECT_EQ(data().stat(59), 0);
  // Scaled values without a defined start go back to unscaled ones.
  data().xScale[0] = data().xScale[1] = 2;
  data().xStart[0] = 4;
  data().xStart[1] = 6;
  EXPECT_EQ(run("SET,S,35,2\nSET,S,54,1\nSET,S,57,1\nRESET\n"), monitor_exit);
  EXPECT_EQ(data().xStart[0], 2);
  EXPECT_EQ(data().xStart[1], 3);
  EXPECT_EQ(data().stat(57), 0);
  EXPECT_EQ(data().stat(54), 0);
}

}  // namespace
}  // namespace pelmo::quarn
