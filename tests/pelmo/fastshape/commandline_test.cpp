// The command line: every getopt form, the value checks and their messages, help and version,
// the basic dialogue and the "Run as:" block.
#include <gtest/gtest.h>

#include "scratch_path.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "class_commandline_arguments_impl.hpp"
#include "class_log_impl.hpp"
#include "sys/units.hpp"
#include "util_die.hpp"

namespace pelmo::fastshape {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch directory with one readable file in it, because the parser checks that
// its input exists and is a regular file.
class FastshapeCommandLine : public ::testing::Test {
 protected:
  fs::path dir = testing::scratch_path("dir");
  std::string file;
  void SetUp() override {
    fs::create_directories(dir);
    file = (dir / "data.out").string();
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test parses its path.
    std::ofstream(file) << "pdis\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  // The parsed record, or the stop text ("exit N: text" for a normal end).
  std::string outcome(std::vector<std::string> words, commandline_arguments& args,
                      std::string* screen = nullptr) {
    // The parser expects the program name as the first word, as in argv. The list is taken by
    // value, so the caller's words stay as they were.
    words.insert(words.begin(), "fastshape");
    // Input is empty, so a question asked by mistake would meet end of input instead of waiting at
    // the terminal.
    std::istringstream in;
    std::ostringstream out;
    ConsoleRedirect redirect(in, out);
    try {
      commandline_arguments_parse(args, words);
    } catch (const StatusStop& stop) {
      // The captured text is handed over only on this path; after a normal parse or a failure the
      // caller's string keeps its old content. The returned text holds just the status.
      if (screen) *screen = out.str();
      return "exit " + std::to_string(stop.status());
    } catch (const Failure& failure) {
      return failure.what();
    }
    return "ok";
  }
};

TEST_F(FastshapeCommandLine, OptionFormsAndTheirChecks) {
  struct row {
    std::vector<std::string> words;
    std::string result;  // "ok" or the stop line
    std::string prefix = "fastshape";
    bool quiet = false;
  };
  const std::string f = "FILE";
  // Some rows fix less obvious rules. The word after -p is its value even if it starts with a
  // dash, so "-p -q" sets the prefix to "-q" and leaves quiet off. A final -p gives an empty
  // prefix. An empty --constant= is accepted while an empty --anisometry= is not. Words are
  // handled from left to right, so "-h -x" ends with the help and "-x -h" with the error.
  const std::vector<row> rows = {
      {{f}, "ok"},
      {{"--prefix=run1", f}, "ok", "run1"},
      {{"--prefix", "run2", f}, "ok", "run2"},
      {{"-p", "run3", f}, "ok", "run3"},
      {{"-p=run4", f}, "ok", "run4"},
      {{"-prefix", "run5", f}, "ok", "run5"},
      {{"-prun6", f}, " getopt error: unknown option"},
      {{"-p", "-q", f}, "ok", "-q", false},
      {{f, "-p"}, "ok", ""},
      {{"--quiet=x", f}, "ok", "fastshape", true},
      {{"-q"}, " error required argument missing: PDISFILE"},
      {{"--unit"}, " error: missing argument to UNIT option"},
      {{"--unit=parsec", f}, " error: unknown argument to UNIT option: parsec"},
      {{"-u", "u", f}, " error: unknown argument to UNIT option: u"},
      {{"--unit=NANOMETER", f}, "ok"},
      {{"--mode=quick", f}, " error: unknown argument to MODE option: quick"},
      {{"--anisometry=", f}, " error: missing argument to ANISOMETRY option"},
      {{"-s", "P20", f}, " error: unknown argument to SYMMETRY option: P20"},
      {{"-s", "p132", f}, " error: unknown argument to SYMMETRY option: p132"},
      {{"--constant=", f}, "ok"},
      {{"--constant=abc", f}, " not a value: abc"},
      {{"--constant=1.5e-3", f}, "ok"},
      {{"-t", "4", f}, " error: single threaded application, threads disabled"},
      {{"--threads=2", f}, " error: single threaded application, threads disabled"},
      {{f, f}, " getopt error: too many arguments"},
      {{"-", f}, " getopt error: unknown option"},
      {{"-x", "-h"}, " getopt error: unknown option"},
      {{"-h", "-x"}, "exit 0"},
      {{"--version"}, "exit 0"},
      {{"--help=yes"}, "exit 0"},
  };
  for (const auto& r : rows) {
    std::vector<std::string> words = r.words;
    for (auto& w : words) {
      // The table holds a placeholder for the input file, replaced here by the path the fixture
      // created.
      if (w == "FILE") w = file;
    }
    commandline_arguments args;
    std::string expected = r.result;
    if (expected == " error required argument missing: PDISFILE") {
      expected = " error: required argument missing: PDISFILE";
    }
    EXPECT_EQ(outcome(words, args), expected) << words.front();
    // A row that stops has no finished record to compare.
    if (expected != "ok") continue;
    EXPECT_EQ(args.prefix, r.prefix) << words.front();
    EXPECT_EQ(args.quiet, r.quiet) << words.front();
    // The stored name is trimmed first, so blanks padding its end do not count as a difference.
    EXPECT_EQ(trim_trailing(args.input_file), file);
  }
}

TEST_F(FastshapeCommandLine, ValuesLandInTheirFields) {
  commandline_arguments args;
  // Mixes short and long options, upper and lower case and abbreviated values: "Fast" and "p222"
  // are matched whatever their case, and "p" is enough for prolate.
  ASSERT_EQ(outcome({"-u", "A", "-m", "Fast", "--anisometry=p", "--symmetry=p222", "-c",
                     "--constant=0", "--", file},
                    args),
            "ok");
  EXPECT_TRUE(args.unit == unit_angstrom);
  EXPECT_TRUE(args.mode == mode_fast);
  EXPECT_TRUE(args.anisometry == anisometry_prolate);
  EXPECT_TRUE(args.symmetry == symmetry_make(2, 2));
  // P222 and P22 name the same symmetry, a twofold axis with a second factor of 2. The name comes
  // back in the short form, padded with blanks.
  EXPECT_EQ(args.symmetry.name(), "P22       ");
  EXPECT_TRUE(args.chained);
  // An explicit 0 is kept as a value, which switches the subtraction off; leaving the option out
  // means automatic.
  EXPECT_EQ(args.constant, 0.0);
  EXPECT_EQ(args.threads, 1);
  commandline_arguments twelve;
  ASSERT_EQ(outcome({"-s", "P12", "-s", "P122", file}, twelve), "ok");
  // "P122" is read as 12 and 2, not as 1 and 22.
  EXPECT_TRUE(twelve.symmetry == symmetry_make(12, 2));  // a later option wins
  // After "--" a word with a dash is the file.
  const std::string dashed = (dir / "-dash.out").string();
  std::ofstream(dashed) << "x\n";
  commandline_arguments after;
  // The word is looked up as a file and not found. That message, instead of one about an unknown
  // option, shows that "--" ended the options.
  EXPECT_EQ(outcome({"--", "-dash.out"}, after), " -dash.out: no such file or directory or not readable");
  EXPECT_EQ(outcome({"--", dashed}, after), "ok");
  commandline_arguments directory;
  EXPECT_EQ(outcome({dir.string()}, directory),
            " " + dir.string() + ": is directory, regular file expected");
  EXPECT_EQ(outcome({(dir / "none").string()}, directory),
            " " + (dir / "none").string() + ": no such file or directory or not readable");
}

TEST_F(FastshapeCommandLine, UsageAndVersionTexts) {
  commandline_arguments args;
  std::string screen;
  ASSERT_EQ(outcome({"--help"}, args, &screen), "exit 0");
  // Only the first line is compared here; the checks below look for passages anywhere in the text.
  EXPECT_EQ(screen.substr(0, screen.find('\n')), "Usage: fastshape [[OPTIONS] PDISFILE]");
  EXPECT_NE(screen.find("\nFASTSHAPE, a program for rapid abi-initio shape determination\n"
                        "in small-angle scattering\nReference: "),
            std::string::npos);
  EXPECT_NE(screen.find("      --constant=<VALUE>  constant to subtract, 0 to disable constant\n"
                        "                          subtraction (automatic if undefined).\n"),
            std::string::npos);
  EXPECT_NE(screen.find("  -h, --help              print this help text and exit\n"),
            std::string::npos);
  // The parser does recognise -t, but only to refuse it, so the help must not offer it.
  EXPECT_EQ(screen.find("-t,"), std::string::npos);
  ASSERT_EQ(outcome({"-v"}, args, &screen), "exit 0");
  EXPECT_EQ(screen.substr(0, screen.find('\n')), "fastshape 1.1.0 (r490)");
}

TEST_F(FastshapeCommandLine, BasicDialogueWithoutArguments) {
  // The answers in order: the directory, which is refused, then the file, n for nanometer, an
  // empty line for the default prefix, yes for chains, p3 for the symmetry and two empty lines
  // that leave anisometry and mode at their defaults.
  std::istringstream in(dir.string() + "\n" + file + "\nn\n\nyes\np3\n\n\n");
  std::ostringstream out;
  commandline_arguments args;
  {
    // The inner block ends the redirection before the checks, so their failure messages reach the
    // real console.
    ConsoleRedirect redirect(in, out);
    // The program name alone, without any argument, starts the dialogue.
    commandline_arguments_parse(args, {"fastshape"});
  }
  EXPECT_EQ(trim_trailing(args.input_file), file);
  EXPECT_TRUE(args.unit == unit_nanometer);
  EXPECT_EQ(args.prefix, "fastshape");
  EXPECT_TRUE(args.chained);
  EXPECT_TRUE(args.symmetry == symmetry_make(3, 1));
  EXPECT_TRUE(args.anisometry == anisometry_unknown);
  EXPECT_TRUE(args.mode == mode_slow);  // the dialogue's default setup
  const std::string screen = out.str();
  // The directory was refused: the first question is asked twice.
  EXPECT_NE(screen.find("PDIS output file?"), screen.rfind("PDIS output file?"));
  EXPECT_NE(screen.find("Simulated annealing setup? Select one of: [f]ast, [s]low, \n"
                        "[i]nteractive (default: slow) "),
            std::string::npos);
}

TEST_F(FastshapeCommandLine, RunAsBlock) {
  commandline_arguments args;
  ASSERT_EQ(outcome({"-q", "-p", "lys", "-s", "p4", file}, args), "ok");
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    log run_log;
    // The constant has not been given yet, so this call prints it as automatic. Setting it to 0.5
    // and writing it once more adds the last line, 0.500 with three decimals.
    commandline_log(args, run_log);
    args.constant = 0.5;
    run_log.write_real("Constant to subtract", args.constant);
  }
  // The whole block is compared as one string, so the order of the lines, the dots that pad the
  // labels and the line ends all count. Without a mode option the configuration mode reads
  // interactive, and without a unit the units read undefined.
  EXPECT_EQ(out.str(),
            "Run as:\n"
            "Full command line ................................ : fastshape -q -p lys -s p4 " +
                file +
                "\n"
                "Configuration mode ............................... : interactive\n"
                "Angular units .................................... : undefined\n"
                "Prefix ........................................... : lys\n"
                "Threads .......................................... : 1\n"
                "PDIS input file .................................. : " +
                file +
                "\n"
                "Expected particle anisometry ..................... : unknown\n"
                "Enforced particle symmetry ....................... : P4\n"
                "Pseudo-chains in PDB output ...................... : no\n"
                "Constant to subtract ............................. : automatic\n"
                "Constant to subtract ............................. : 0.500\n");
}

}  // namespace
}  // namespace pelmo::fastshape
