// domainlink runs from answer files and command files: the stops of the command-file table
// with their status file, the curve limit of the domains, the project identificator, and a
// whole command-file run on a small domain with two linkers that writes its files.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../rigidfit/rigid_fixtures.hpp"
#include "domainlink_run.hpp"
#include "subprocess.hpp"
#include "sys/fixed_text.hpp"
#include "sys/format.hpp"
#include "sys/program_frame.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo::domainlink {
namespace {

namespace fx = rigidfit::testing;

struct ProgramRun {
  int exit_status = -1;
  std::string screen;
};

// A run with the clocks fixed; `adjust` may set other clocks.
ProgramRun run_with(const std::string& answers, const std::vector<std::string>& arguments = {},
                    const std::function<void(Options&)>& adjust = {}) {
  fill_sysinf();
  std::istringstream in(answers);
  std::ostringstream out;
  ProgramRun run;
  {
    ConsoleRedirect redirect(in, out);
    Options options;
    options.arguments = arguments;
    options.clock = fx::test_clock;
    options.cpu_seconds = [] { return 1.5; };
    if (adjust) adjust(options);
    run.exit_status = exit_status_of([&] { run_domainlink(options); });
  }
  run.screen = out.str();
  return run;
}

std::string start_record(int i, const char* name, const double* x, int code) {
  return format_text("('ATOM  ',I5,'  ',A2,'  ',A3,'  ',I4,4X,3F8.3,2F6.2,2I2,1X,6I1)",
                     {i, "CA", name, i, x[0], x[1], x[2], 1.0, 20.0, code, 2, 2, 0, 1});
}

// A start model of the given codes on a line, 3.8 Å apart.
void write_line_model(const std::string& path, const std::vector<int>& codes) {
  std::ofstream out(path);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const double x[3] = {3.8 * i, 0.0, 0.0};
    out << start_record(static_cast<int>(i + 1), "GLY", x, codes[i]) << "\n";
  }
}

// The domain of 8 residues (dom.pdb, dom.alm) with a linker of 5 dummy residues before it and
// a tail of 6 after it, 3.8 Å apart along the line from its first and last CA; a curve.
void write_small_system() {
  const fx::Atoms domain = fx::tiny_protein(8);
  fx::write_subunit("dom", domain, 10, 21, 0.3);
  std::vector<std::array<double, 3>> ca;
  for (int r = 0; r < 8; ++r) ca.push_back({domain.xyz[3 * (4 * r + 1)], domain.xyz[3 * (4 * r + 1) + 1], domain.xyz[3 * (4 * r + 1) + 2]});
  std::ofstream out("start.pdb");
  int i = 0;
  for (int k = 5; k >= 1; --k) {
    const double x[3] = {ca[0][0] + 3.8 * k, ca[0][1], ca[0][2]};
    out << start_record(++i, "GLY", x, 0) << "\n";
  }
  for (int r = 0; r < 8; ++r) out << start_record(++i, r % 2 == 0 ? "ALA" : "GLY", ca[r].data(), 3) << "\n";
  for (int k = 1; k <= 6; ++k) {
    const double x[3] = {ca[7][0], ca[7][1] - 3.8 * k, ca[7][2]};
    out << start_record(++i, "GLY", x, 0) << "\n";
  }
  std::vector<double> s, intensity;
  for (int j = 1; j <= 20; ++j) {
    s.push_back(0.015 * j);
    intensity.push_back(std::exp(-std::pow(0.015 * j * 14, 2) / 3));
  }
  fx::write_curve("small.dat", s, intensity, 0.01, 0);
}

// Answers on standard input of a command-file run up to the curves: the start model, the
// multiplier, the symmetry, six weights and no conditions file.
std::string stdin_before_curves(const std::string& model) {
  return model + "\n\nP1\n\n\n\n\n\n\n\n";
}

// Compares with a golden file of the test data (rewritten when PELMO_UPDATE_GOLDEN is set, for
// a reviewed change of layout). The translation table's note comes once per process, so it is
// left out.
void expect_golden(const std::string& text, const std::string& name) {
  static const std::regex once(R"( ALMGRZ --- : +\d+ summation coefficients used\n)");
  const std::string actual = std::regex_replace(text, once, "");
  const std::string path = std::string(PELMO_TEST_DATA_DIR) + "/" + name;
  if (std::getenv("PELMO_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
  EXPECT_EQ(actual, fx::text_of(path)) << name;
}

// The dialogue in User mode replayed from standard input with the clock set, up to the
// angular step, where the input ends: the screen and the log, golden.
TEST(DomainlinkProgram, UserDialogueTranscript) {
  fx::WorkingDirectory dir("domainlink_transcript");
  write_small_system();
  const ProgramRun run = run_with(
      "\n"            // User mode
      "small.log\n"   // log file
      "\n"            // description
      "start.pdb\n"   // start model
      "\n\n\n\n"       // symmetry, conditions, curves
      "small.dat\n"   // the curve
      "\n\n"           // its construct and angular units
      "dom.alm\n"     // the domain's amplitudes
      "\n");          // not fixed
  EXPECT_EQ(run.exit_status, 0);
  expect_golden(run.screen, "user_dialogue.screen");
  expect_golden(fx::text_of("small.log"), "user_dialogue.log");
}

// The Expert dialogue to its end, golden: individual form factors, a P3 symmetry (copies in the
// cross penalty), a contacts conditions file, a cut curve and the annealing settings asked;
// no annealing step, so the run goes straight to its closing lines.
TEST(DomainlinkProgram, ExpertDialogueTranscript) {
  fx::WorkingDirectory dir("domainlink_expert");
  write_small_system();
  std::ofstream("near.cnd") << "DIST 5.0\n1 1 2 1 18 19\n1 3 3 2 15 0\n";
  const ProgramRun run = run_with(
      "e\n"                  // Expert mode
      "expert.log\n"         // log file
      "two words\n"          // description
      "start.pdb\n"          // start model
      "-2\n"                 // individual form factors, multiplier 2
      "p3\n"                 // symmetry
      "5\n\n\n\n\n\n"        // the angles weight 5, the other five as offered
      "near.cnd\n\n"         // conditions and their weight
      "\n\n"                 // one curve, no Kratky geometry
      "\nsmall.dat\n\n0.9\n"  // the whole chain, the curve, its units, 90 % of it
      "dom.alm\nN\n"         // the domain, not fixed
      "10\n2\n\n10\n\n\n0\n");  // angular step, the annealing settings, no step
  EXPECT_EQ(run.exit_status, 0);
  expect_golden(run.screen, "expert_dialogue.screen");
  expect_golden(fx::text_of("expert.log"), "expert_dialogue.log");
  EXPECT_EQ(fx::text_of("linkfit.err"), " Normal termination\n\n");
}

TEST(DomainlinkProgram, CommandFileStopsWriteTheStatusFile) {
  fx::WorkingDirectory dir("domainlink_stops");
  // Three domains of two residues: at most six curves; ten one-residue domains would allow
  // 55, the tables hold 45.
  write_line_model("three.pdb", {3, 3, 0, 3, 3, 0, 3, 3, 0});
  std::vector<int> ten;
  for (int d = 0; d < 10; ++d) ten.insert(ten.end(), {3, 0});
  write_line_model("ten.pdb", ten);
  struct Case {
    std::string model, command, message;
  };
  const Case cases[] = {
      {"three.pdb", "x.log\n1\n5 3\n", "Error reading first & last residues in 1-st construct"},
      {"three.pdb", "x.log\n7\n", list_directed_text({"Number of curves should not exceed", 6})},
      {"three.pdb", "x.log\nabc\n", " Error reading number of curves in command file "},
      {"three.pdb", "x.log\n0\n", " Error reading number of curves in command file "},
      {"three.pdb", "x.log\n1\n1 9\nmissing.dat\n", " Error opening data file missing.dat"},
      {"ten.pdb", "x.log\n46\n", list_directed_text({"Number of curves should not exceed", 45})},
  };
  for (const Case& c : cases) {
    std::ofstream("run.cmd") << c.command;
    const ProgramRun run = run_with(stdin_before_curves(c.model) + "N\n", {"run.cmd"});
    EXPECT_EQ(run.exit_status, 1) << c.command;
    EXPECT_EQ(fx::text_of("linkfit.err"),
              " LinkFit --E- Fatal error running the program\n" + std::string(significant_part(c.message)) + "\n")
        << c.command;
  }
  const ProgramRun missing = run_with("", {"nothing.cmd"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(fx::text_of("linkfit.err"),
            " LinkFit --E- Fatal error running the program\n Error opening command file nothing.cmd\n");
}

TEST(DomainlinkProgram, InteractiveLimitAndIdentificator) {
  fx::WorkingDirectory dir("domainlink_dialogue");
  write_line_model("three.pdb", {3, 3, 0, 3, 3, 0, 3, 3, 0});
  // User mode, log protein12.log, a description, the model, P1, no conditions, 7 curves (refused),
  // then the input ends.
  const ProgramRun run = run_with("U\nprotein12.log\ntest\nthree.pdb\nP1\n\n7\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.screen.find("Project identificator"), std::string::npos);
  EXPECT_NE(run.screen.find(": protei\n"), std::string::npos) << "the first min(L − 4, 6) characters";
  EXPECT_NE(run.screen.find(list_directed_text({"Number of curves should not exceed", 6})),
            std::string::npos);
  EXPECT_NE(run.screen.find("Averaged formfactors of DRs used"), std::string::npos);
  // No curve at all is refused and asked again, as too many are.
  const ProgramRun none = run_with("U\nprotein12.log\ntest\nthree.pdb\nP1\n\n0\n7\n");
  EXPECT_EQ(none.exit_status, 0);
  const std::string question = "Input total number of scattering curves";
  const std::size_t first = none.screen.find(question);
  ASSERT_NE(first, std::string::npos);
  const std::size_t second = none.screen.find(question, first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(none.screen.find(question, second + 1), std::string::npos) << none.screen;
}

// Names longer than the old fixed fields (20 characters for the log, 78 for the start model)
// are used whole, from the dialogue and from the command file.
TEST(DomainlinkProgram, LongFileNamesAreKeptWhole) {
  fx::WorkingDirectory dir("domainlink_long_names");
  const std::string folder(90, 'd');
  std::filesystem::create_directory(folder);
  const std::string model = folder + "/start.pdb";
  write_line_model(model, {0, 3, 3, 0});
  const std::string log = "a_rather_long_name_of_the_log.log";
  for (const bool command_file : {false, true}) {
    std::filesystem::remove(log);
    std::vector<std::string> arguments;
    std::string answers = "U\n" + log + "\n\n" + model + "\n";
    if (command_file) {
      std::ofstream("run.cmd") << log << "\n";
      arguments = {"run.cmd"};
      answers = model + "\n";
    }
    const ProgramRun run = run_with(answers, arguments);
    EXPECT_EQ(run.exit_status, 0) << command_file;
    // The identificator is the log name's first six characters; the log keeps its whole name.
    EXPECT_NE(run.screen.find("Project identificator .................................. : a_rath\n"),
              std::string::npos)
        << run.screen;
    ASSERT_TRUE(std::filesystem::exists(log)) << command_file;
    // The start model was read at the first answer, not asked for again.
    const std::string question = "Initial structure";
    EXPECT_EQ(run.screen.find(question, run.screen.find(question) + 1), std::string::npos)
        << run.screen;
    EXPECT_NE(fx::text_of(log).find("Number of atoms read"), std::string::npos) << command_file;
  }
}

// The seconds of the progress lines count from the start of the annealing: a dialogue that
// takes a second (here the first look at the clock) does not show in them.
TEST(DomainlinkProgram, ProgressSecondsCountFromTheAnnealing) {
  fx::WorkingDirectory dir("domainlink_seconds");
  write_small_system();
  std::ofstream("run.cmd") << "small.log\n1\n1 19\nsmall.dat\n1\n1.0\ndom.alm\n20\n";
  bool slept = false;
  const ProgramRun run =
      run_with(stdin_before_curves("start.pdb") + "N\nN\n", {"run.cmd"}, [&](Options& options) {
        options.cpu_seconds = {};
        options.clock = [&] {
          if (!slept) std::this_thread::sleep_for(std::chrono::seconds(1));
          slept = true;
          return fx::test_clock();
        };
      });
  ASSERT_EQ(run.exit_status, 0) << run.screen;
  const std::string log = fx::text_of("small.log");
  const std::size_t at = log.find(" CPU: ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_LT(std::stod(log.substr(at + 6, 10)), 1.0) << log.substr(at - 40, 80);
}

TEST(DomainlinkProgram, CommandFileRunWritesModelFitsAndCurves) {
  fx::WorkingDirectory dir("domainlink_run");
  write_small_system();
  std::ofstream("run.cmd") << "small.log\n1\n1 19\nsmall.dat\n1\n1.0\ndom.alm\n20\n";
  const ProgramRun run = run_with(stdin_before_curves("start.pdb") + "N\nN\n", {"run.cmd"});
  ASSERT_EQ(run.exit_status, 0) << run.screen;
  EXPECT_EQ(fx::text_of("linkfit.err"), " Normal termination\n\n");
  EXPECT_NE(run.screen.find("Initial fVal"), std::string::npos);
  EXPECT_NE(run.screen.find("    ===== DOMAINLINK08  finished at "), std::string::npos);
  // The command file's annealing settings (one domain) are shown and logged like the dialogue's,
  // between the angular step and the start of the annealing.
  const std::string settings =
      " Angular step in degrees ................................ : 20.00\n"
      " Initial annealing temperature .......................... : 0.0\n"
      " Annealing schedule factor .............................. : 0.9000\n"
      " Max # of iterations at each T .......................... : 1000\n"
      " Max # of successes at each T ........................... : 100\n"
      " Min # of successes to continue ......................... : 1\n"
      " Max # of annealing steps ............................... : 1\n"
      " ====  Simulated annealing procedure started  ====\n";
  EXPECT_NE(fx::text_of("small.log").find(settings), std::string::npos) << fx::text_of("small.log");
  EXPECT_NE(run.screen.find(settings.substr(settings.find('\n') + 1)), std::string::npos)
      << run.screen;
  // The model: the eleven dummy residues with their codes, the domain's block of 32 atoms.
  std::istringstream model(fx::text_of("small.pdb"));
  std::string line;
  std::vector<std::array<double, 3>> dummy;
  int domain_atoms = 0;
  while (std::getline(model, line)) {
    if (line.rfind("ATOM", 0) != 0) continue;
    if (line.size() >= 74 && line.substr(66, 8) == " 0 2 201") {
      dummy.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                       std::stod(line.substr(46, 8))});
    } else {
      ++domain_atoms;
    }
  }
  ASSERT_EQ(dummy.size(), 11u);
  EXPECT_EQ(domain_atoms, 32);
  // Rigid turns keep every bond of the linkers at 3.8 Å (to the three decimals written).
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8, 9}) {
    double r2 = 0;
    for (int k = 0; k < 3; ++k) r2 += std::pow(dummy[i + 1][k] - dummy[i][k], 2);
    EXPECT_NEAR(std::sqrt(r2), 3.8, 2e-3) << i;
  }
  std::istringstream fit(fx::text_of("small-1.fit"));
  int fit_lines = 0;
  while (std::getline(fit, line)) ++fit_lines;
  // The curve's last point, at the grid's last s, is cut: 19 points and the header.
  EXPECT_NE(run.screen.find("NEXP reduced to "), std::string::npos);
  EXPECT_EQ(fit_lines, 20);
  std::istringstream theory(fx::text_of("t-1.dat"));
  int theory_lines = 0;
  while (std::getline(theory, line)) ++theory_lines;
  EXPECT_EQ(theory_lines, 21);
}

}  // namespace
}  // namespace pelmo::domainlink

namespace pelmo::domainlink {
namespace {

// The command-file run of the small system with amplitudes of order 15, as a user starts it,
// under an address-space cap (ulimit -v) that the program's start fits in (under 9 MB) and
// the run does not (it takes more than 12 MB): domainlink's own words, status 1, no status file
// (the out-of-memory stop writes none), the inputs as they were. AddressSanitizer reserves far
// more address space than any such cap, so the sanitizer run leaves this test out.
TEST(DomainlinkProgram, ExhaustedMemoryStopsTheRun) {
  if (!std::filesystem::exists(pelmo::testing::prlimit_program)) {
    GTEST_SKIP() << "no " << pelmo::testing::prlimit_program;
  }
  fx::WorkingDirectory dir("domainlink_memory");
  write_small_system();
  fx::write_subunit("dom", fx::tiny_protein(8), 15, 41, 0.3);
  std::ofstream("run.cmd") << "small.log\n1\n1 19\nsmall.dat\n1\n1.0\ndom.alm\n20\n";
  const std::vector<std::string> inputs = {"run.cmd", "small.dat", "dom.alm", "dom.pdb",
                                           "start.pdb"};
  std::vector<std::string> before;
  for (const std::string& name : inputs) before.push_back(fx::text_of(name));
  pelmo::testing::ProcessInput input;
  input.text = stdin_before_curves("start.pdb") + "N\nN\n";
  input.address_space_kib = 11000;
  const pelmo::testing::ProcessRun run = pelmo::testing::run_process(
      std::string(PELMO_PROGRAM_DIR) + "/domainlink", {"run.cmd"}, input);
  EXPECT_EQ(run.exit_status, 1) << run.output << run.errors;
  EXPECT_EQ(run.output.substr(run.output.size() - 25), "Memory allocation failed\n") << run.output;
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(std::filesystem::exists("linkfit.err"));
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    EXPECT_EQ(fx::text_of(inputs[k]), before[k]) << inputs[k];
  }
}

TEST(DomainlinkNames, OrdinalsPdbNamesAndRanges) {
  struct Case {
    int i;
    const char* ordinal;
  };
  for (const Case& c : {Case{1, "1-st"}, Case{2, "2-nd"}, Case{3, "3-rd"}, Case{4, "4-th"},
                        Case{11, "11-th"}, Case{12, "12-th"}, Case{13, "13-th"},
                        Case{21, "21-st"}, Case{22, "22-nd"}, Case{23, "23-rd"}, Case{45, "45-th"}}) {
    EXPECT_EQ(link_ordinal(c.i), c.ordinal);
  }
  EXPECT_EQ(domain_pdb_name("dom1.pdb"), "dom1.pdb");
  EXPECT_EQ(domain_pdb_name("dom1.ent"), "dom1.pdb");
  EXPECT_EQ(domain_pdb_name("dir/dom1.x.y"), "dir/dom1.pdb");
  EXPECT_EQ(domain_pdb_name("dom1"), "pdb");
  EXPECT_EQ(range_value(1, "   and ", 120), "1   and120");
  EXPECT_EQ(range_value(6, "    -", 13), "6    -13");
}

TEST(DomainlinkProgram, StartModelStopsWriteTheStatusFileToo) {
  fx::WorkingDirectory dir("domainlink_start_stops");
  write_line_model("good.pdb", {0, 3, 3, 0});
  {
    std::ofstream out("unknown.pdb");
    const double x[3] = {0, 0, 0};
    out << start_record(1, "GLY", x, 0) << "\n" << start_record(2, "XYZ", x, 0) << "\n";
  }
  {
    // A HETATM record is a residue for the coordinates but not for the names.
    std::ofstream out("corrupted.pdb");
    const double x[3] = {0, 0, 0};
    std::string het = start_record(2, "GLY", x, 0);
    het.replace(0, 6, "HETATM");
    out << start_record(1, "GLY", x, 0) << "\n" << het << "\n";
  }
  std::vector<int> eleven;
  for (int d = 0; d < 11; ++d) eleven.insert(eleven.end(), {3, 0});
  write_line_model("eleven.pdb", eleven);
  struct Case {
    const char* model;
    std::string message;
  };
  const Case cases[] = {
      {"unknown.pdb", " Unknown residue XYZ"},
      {"corrupted.pdb", "Corrupted input file"},
      {"eleven.pdb", "  --- WARNING: DetSub: number of subunits exceeds          10"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = run_with(std::string("U\nx.log\n\n") + c.model + "\n");
    EXPECT_EQ(run.exit_status, 1) << c.model;
    EXPECT_EQ(fx::text_of("linkfit.err"),
              " LinkFit --E- Fatal error running the program\n" + c.message + "\n")
        << c.model;
  }
}

TEST(DomainlinkProgram, ShiftWeightDefaultBySymmetry) {
  fx::WorkingDirectory dir("domainlink_shift");
  write_line_model("good.pdb", {0, 3, 3, 0, 0, 0});
  for (const auto& [symbol, shown] : {std::pair{"P3", ": 1.000"}, std::pair{"P32", ": 0.0"}}) {
    const ProgramRun run = run_with(std::string("U\nx.log\n\ngood.pdb\n") + symbol + "\n");
    EXPECT_EQ(run.exit_status, 0);
    const std::size_t at = run.screen.find("Shift penalty weight");
    ASSERT_NE(at, std::string::npos) << symbol;
    EXPECT_EQ(run.screen.substr(at, run.screen.find('\n', at) - at).substr(57), shown) << symbol;
  }
}

}  // namespace
}  // namespace pelmo::domainlink
