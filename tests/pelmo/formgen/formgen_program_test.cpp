// formgen run as a program in its own folder: the usage text byte for byte, /help with and
// without the summary record, the keyword errors with their exit status, ALL and wildcards
// listed in name order, the component limit, /NS capped at 256, the pdis error, the dialogue,
// and the end-to-end run on lysozyme, a sphere curve in 1/nm and pdis's result file for it,
// whose form-factor file fracfit reads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "component_curves.hpp"          // for read_pdis
#include "console_capture.hpp"           // for console_text_of
#include "num/nonnegative_least_squares.hpp"  // for f04nnls1
#include "pdis_out_fixtures.hpp"         // for sphere_fixture, write_pdis_out
#include "program_run_directory.hpp"     // for ProgramRunDirectory
#include "sasdata/curve_files.hpp"       // for loadatf
#include "sasdata/curve_rebinning.hpp"   // for rebin
#include "sasdata/form_factor_file.hpp"  // for loancur, form_factor_row
#include "sasdata/model_scattering.hpp"  // for modelscat
#include "subprocess.hpp"                // for run_process
#include "sys/format.hpp"                // for format_text
#include "text_files.hpp"                // for file_lines, file_contents, write_text

namespace pelmo::formgen {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::file_contents;
using pelmo::testing::file_lines;

// Fixture for the tests below: it hands the path of the built formgen to the base class, whose
// run() starts the program with the given arguments and, for the dialogue, the given input text.
// The base teardown runs first and the folder dir_ is deleted after it, so files one test leaves
// behind, such as ff.dat or a summary, are not there for the next.
class FormgenProgram : public pelmo::testing::ProgramRunDirectory {
 protected:
  FormgenProgram() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/formgen") {}
  void TearDown() override {
    ProgramRunDirectory::TearDown();
    fs::remove_all(dir_);
  }
};

// The expected usage text, compared as a whole with the program's screen output by the /help test
// and, after the reason, by the open-quote test. Blanks and spelling count: a change to the
// wording in the program has to be made here character for character.
std::string usage_text() {
  // The separator line is not empty: it is one blank plus 48 more, 49 characters before the line
  // end.
  const std::string blanks = " " + std::string(48, ' ') + "\n";
  return " \n"
         "  Use in the batch mode: \n"
         "  formgen [<FF_File>] [/param1 <param1>]\n"
         "  [/param2 <param2>]...[/paramN <paramN>] \n"
         " \n"
         " where the arguments FF_File should be the name of \n"
         " ASCII format file (extension *.pdb or *.dat or *.out).\n"
         " FF_File can be either a PDB file or a scattering data\n"
         " file name or PDIS output file or combination of them.\n"
         " In case of PDB file, the program runs ATOMSCAT and takes\n"
         " the scattering curve from *.int file.\n"
         " In case of DAT (TXT) file with the scattering curve,\n"
         " the program takes the second column of the file for\n"
         "  form-factor component.  \n"
         " In case of OUT file (PDIS output),\n"
         " the program takes the desmeared curve (Ireg column)\n"
         "  for form-factor component.  \n"
         " Wildcards  (e.g. m?.dat or *.pdb) are permitted, in  \n"
         " which case the program makes a loop over these files \n"
         " If  <FF_File>= ALL, then all *.PDB, *.ENT, *.OUT and\n"
         "  *.DAT files will be processed .\n" +
         blanks +
         "  NOTE: if you run FORMGEN with arguments        \n"
         "  then the angular units should be the same      \n"
         "  for all *.dat files (defined by /undat) and      \n"
         "  for all *.out (PDIS) files (defined by /unout).   \n"
         "  If you run FORMGEN in interactive mode, then you \n"
         "  can spesify angular units for each file individually.\n"
         "  Argument /smax refers only to *.pdb files\n"
         "  (the intensities calculated by ATOMSCAT are always \n"
         " in Angstroem^-1). \n" +
         blanks +
         " The following program options can be given as   \n"
         " keys with parameters                            \n"
         " /undat   angular units for *.dat files (default 1)    \n"
         " /unout   angular units for *.out PDIS-files(default 1)\n"
         " /smin    minimum value of angular axis  \n"
         " /smax    maximum value of angular axis  \n"
         " /lmmax   maximum number of LM harmonics (default 15) \n"
         "          to be taken for ATOMSCAT calculations\n"
         " /sgrid   the name of the file containing\n"
         "          \"master\"-sgrid (column 1) \n"
         " /out     the name of the output file,    \n" +
         blanks +
         " EXAMPLES:                                       \n" + blanks +
         " formgen 1.dat 2.dat /undat 2             \n"
         " the formfactors will be created from 1.dat and 2.dat \n"
         " files (using their column 2 as intensity values)\n"
         "  with the angular axis in nm-1, column 1 will be read\n"
         "  from dat files and multiplied by 0.1 factor   \n" +
         blanks +
         " formgen *.pdb m1.dat /smax 0.3 /ns 201 /lmmax 20   \n"
         " all experimental data files with \"pdb\" extension\n"
         " will be taken and ATOMSCAT will run for these files \n"
         " with the parameters /smax=0.3, /ns=201 and /lmmax=20\n"
         " The formfactors will be taken from the corresponding\n"
         " intensity values\n"
         " Column 2 of m1.dat will be taken as additional\n"
         "  formfactor curve and it will be regrided into \n"
         "  pdb s-axis\n" +
         blanks +
         " formgen 6lyz.pdb *.dat /sgrid m2.dat  \n"
         " all experimental data files with \"DAT\" extension\n"
         " will be taken, for 6lyz ATOMSCAT will run with \n"
         " default parameters /smax=0.5, /ns=201 and /lmmax=15\n"
         " The master s-axis grid will be read from m2.dat \n"
         " (column 1) and all data (from the files) will be \n"
         "  on the master grid.\n" +
         blanks +
         " formgen ALL  \n"
         " all data files with \"pdb\", \"ent\", \"out\"   \n"
         "  or \"dat\" extension will be taken, \n"
         " ATOMSCAT will run for pdb files \n"
         " with the default parameters(Smax=0.5, NS=201, Lmax=15)\n"
         " The formfactors will be taken from the corresponding\n"
         " intensity values\n"
         " S-axes of *.dat will be regrided into pdb s-axis\n";
}

// A Guinier curve (Rg in Å) on 0.01 .. 0.3 1/Å with 1 % errors.
void write_guinier_curve(const std::string& path, double rg, int points = 30) {
  // Writes a title line, then rows of s, intensity and error. The intensity is 100·exp(-s²Rg²/3),
  // so with rg 20 the last row, s = 0.3, has the exponent -12 and about 6e-4. It stays above zero
  // for the radii used here, which matters because the form-factor file leaves out points where a
  // component is 0.
  std::ostringstream text;
  text << "Guinier curve\n";
  // Counting from 1 leaves out s = 0. The axis ends at 0.3 whatever the number of points: 30
  // points step by 0.01, 5 points by 0.06.
  for (int i = 1; i <= points; ++i) {
    const double s = 0.3 * i / points;
    const double intensity = 100.0 * std::exp(-s * s * rg * rg / 3.0);
    text << s << ' ' << intensity << ' ' << 0.01 * intensity << '\n';
  }
  pelmo::testing::write_text(path, text.str());
}

// The component names of the title line.
std::string title_of(const std::string& path) { return file_lines(path).at(0); }

TEST_F(FormgenProgram, UsageAndHelp) {
  auto run = this->run({"/help"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, usage_text());
  // This has to be checked before the second run, which does write a summary into the same folder.
  EXPECT_FALSE(fs::exists("formgen_summary.txt")) << "/help alone writes no summary";
  EXPECT_FALSE(fs::exists("ff.dat"));
  // After a component name, /help is the first keyword: the summary record, then the usage.
  run = this->run({"a.dat", "/HELP"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, usage_text());
  const std::vector<std::string> summary = file_lines("formgen_summary.txt");
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_EQ(summary[0], "");
  EXPECT_EQ(summary[1].substr(0, 29), " Created by formgen v. 22 on ");
  // Only the length of what follows "on" is fixed, 24 characters after the 29 of the prefix, as
  // its content is not compared.
  EXPECT_EQ(summary[1].size(), 29u + 24u);
  EXPECT_EQ(summary[2], "");
  EXPECT_EQ(summary[3], " Batch: a.dat /HELP");
  EXPECT_FALSE(fs::exists("ff.dat"));
}

// Each case checks three places: the exact screen output, the same message inside the summary
// file, and the absence of ff.dat. The keyword number in a message counts keyword and value pairs
// after the component names, so in "a.dat /ns 100 /h" the /h is number 2. It is unknown there
// although /help is accepted as the first keyword, and its missing value is shown as a blank
// between the brackets.
TEST_F(FormgenProgram, KeywordErrorsStopWithStatusOne) {
  struct Case {
    std::vector<std::string> arguments;
    std::string screen;
    const char* source;
  } cases[] = {
      {{"a.dat", "/zz", "1"},
       "  Error: unknown keyword: \n Keyword #   1:  [/ZZ]  =  [1]\n",
       "unknown keyword"},
      {{"a.dat", "/ns", "100", "/h"},
       "  Error: unknown keyword: \n Keyword #   2:  [/H]  =  [ ]\n",
       "/h after another keyword, no value"},
      {{"a.dat", "/ns", "x"},
       "  Error: Illegal keyword value: \n Keyword #   1:  [/NS]  =  [x]\n",
       "/ns not a number"},
      {{"a.dat", "/nsx", "1"},
       "  Error: Illegal keyword value: \n Keyword #   1:  [/NSX]  =  [1]\n",
       "/ns below 2 (any word beginning /NS is /NS)"},
      {{"a.dat", "/smax", "0..3"},
       "  Error: Illegal keyword value: \n Keyword #   1:  [/SMAX]  =  [0..3]\n",
       "/smax not a number"},
      {{"ALL", "b.dat"}, "  Error -- Unexpected words encountered \n", "ALL with another word"},
  };
  for (const Case& c : cases) {
    // The summary of the previous case has to go, or the checks below could read an old file when
    // the program wrote none.
    fs::remove("formgen_summary.txt");
    const auto run = this->run(c.arguments);
    EXPECT_EQ(run.exit_status, 1) << c.source;
    EXPECT_EQ(run.output, c.screen) << c.source;
    const std::string summary = file_contents("formgen_summary.txt");
    EXPECT_NE(summary.find(" Batch: "), std::string::npos) << c.source;
    EXPECT_NE(summary.find(c.screen), std::string::npos) << c.source << "\n" << summary;
    EXPECT_FALSE(fs::exists("ff.dat")) << c.source;
  }
}

// A keyword value with a quote of its own leaves that quote open: the parser's line, then what
// was wrong, then the usage text; no summary is written.
TEST_F(FormgenProgram, AnOpenQuoteInTheKeywordsIsNamedBeforeTheUsage) {
  // The reason repeats the command line from the first keyword on, without the component a.dat.
  // The first line names the kind of quote left open, so one case uses a single and the other a
  // double quote.
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  } cases[] = {
      {{"a.dat", "/out", "q'x.frm"},
       " R02GEL ---E- Unmatched boundaries: '\n"
       " Error -- Unmatched quotes in the keywords: /out q'x.frm\n"},
      {{"a.dat", "/sgrid", "g\"rid.dat", "/ns", "101"},
       " R02GEL ---E- Unmatched boundaries: \"\n"
       " Error -- Unmatched quotes in the keywords: /sgrid g\"rid.dat /ns 101\n"},
  };
  for (const Case& c : cases) {
    fs::remove("formgen_summary.txt");
    const auto run = this->run(c.arguments);
    // Argument 2 is the value holding the quote, which tells the cases apart in a failure message.
    EXPECT_EQ(run.exit_status, 1) << c.arguments[2];
    EXPECT_EQ(run.output, c.reason + usage_text()) << c.arguments[2];
    EXPECT_FALSE(fs::exists("formgen_summary.txt")) << c.arguments[2];
  }
}

// Covers how component names are collected: first ALL, then wildcards mixed with a plain name,
// then wildcards that yield nothing. The title line of the output shows which names were taken and
// in what order.
TEST_F(FormgenProgram, AllAndWildcardsInNameOrder) {
  // ALL runs in a folder of its own, apart from the files that collect the program's output.
  fs::create_directories("all");
  fs::current_path("all");
  // b2.dat is written before a1.dat so that the order in the title cannot come from the order of
  // creation. c3.txt is there to show that ALL passes over .txt files, although such a file is
  // accepted when it is named or matched by a wildcard.
  write_guinier_curve("b2.dat", 20);
  write_guinier_curve("a1.dat", 10);
  write_guinier_curve("c3.txt", 30);
  test::write_pdis_out("p.out", test::sphere_fixture(15.0, 40, 0.3));
  fs::current_path("..");
  // env -C changes the folder for the child process only, so the test itself stays one level up.
  // The mixed case of aLl checks that the word is recognised in any case.
  auto run = pelmo::testing::run_process(
      "/usr/bin/env", {"-C", "all", std::string(PELMO_PROGRAM_DIR) + "/formgen", "aLl", "/out",
                       "all.ff"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(title_of("all/all.ff"),
            "FormFactor file for FRACFIT created from: a1.dat b2.dat p.out");
  EXPECT_NE(run.output.find(" Nff=           3\n FFName=a1.dat\n FFName=b2.dat\n FFName=p.out\n"),
            std::string::npos)
      << run.output;
  // The list of ALL stays after the run.
  EXPECT_EQ(file_lines("all/formgen_inp.lst"),
            (std::vector<std::string>{"a1.dat", "b2.dat", "p.out"}));
  // From here the test itself works inside "all", so the paths below have no folder in front and
  // the earlier list file formgen_inp.lst is in reach.
  fs::current_path("all");
  // Two wildcards, each expanded on its own; a plain name between them; the list file of a
  // wildcard goes again.
  run = this->run({"c?.txt", "a1.dat", "*2.dat", "/out", "wild.ff"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  // Name order holds within one wildcard only. Across the arguments the order of the command line
  // stays, which is why c3.txt comes first.
  EXPECT_EQ(title_of("wild.ff"), "FormFactor file for FRACFIT created from: c3.txt a1.dat b2.dat");
  // The ALL run above left this file behind, so its absence shows that the wildcard run removed it
  // and not just that it never existed.
  EXPECT_FALSE(fs::exists("formgen_inp.lst"));
  // A wildcard without matches adds nothing; one whose listing command would pass 1024
  // characters (7 + 999 + 19) is refused as the command interpreter's wrapper refuses it.
  const std::string long_pattern = std::string(994, 'x') + "*.dat";
  // The long pattern has 994 + 5 = 999 characters, which makes the command 1025 long, one over the
  // limit. Neither wildcard contributes a name and neither stops the run, so a1.dat remains as the
  // only component and the status is 0.
  run = this->run({"a1.dat", "none*.dat", long_pattern});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" S_SYSTEM -E- Command line is longer than 1024 characters!"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(title_of("ff.dat"), "FormFactor file for FRACFIT created from: a1.dat");
}

TEST_F(FormgenProgram, NamesWholeAndAnUnwritableOutput) {
  // A name far beyond 80 characters names its own file, in the title as well.
  const std::string long_name = std::string(120, 'n') + ".dat";
  write_guinier_curve(long_name, 12);
  auto run = this->run({long_name, "/out", "long.ff"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(title_of("long.ff"), "FormFactor file for FRACFIT created from: " + long_name);
  // One title line and 30 points: the single curve supplies the grid itself and has no zero
  // intensity, so no point is lost.
  EXPECT_EQ(file_lines("long.ff").size(), 31u);
  // A form-factor file that cannot be written is a failure, not a normal end.
  run = this->run({long_name, "/out", "no_such_dir/ff.dat"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("  Error -- Cannot write the form-factor file no_such_dir/ff.dat\n"),
            std::string::npos)
      << run.output;
}

// The check has to go by the file and not by the spelling of its name, so the output is given as
// the same name, as a path with ./ and as a symbolic link. The message names the component as it
// was given on the command line, not the output name.
TEST_F(FormgenProgram, OutputThatWouldReplaceAnInputIsRefused) {
  write_guinier_curve("a.dat", 12);
  write_guinier_curve("b.dat", 14);
  fs::create_symlink("b.dat", "link.dat");
  // The contents are kept before any run, since a refusal that comes after the output was opened
  // would already have emptied the input.
  const std::string a = file_contents("a.dat");
  const std::string b = file_contents("b.dat");
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    const char* why;
  };
  const Case cases[] = {
      {{"a.dat", "b.dat", "/out", "b.dat"}, "b.dat", "the second component's own name"},
      {{"a.dat", "b.dat", "/out", "./a.dat"}, "a.dat", "another spelling of the first"},
      {{"a.dat", "b.dat", "/out", "link.dat"}, "b.dat", "a link to a component"},
  };
  for (const Case& c : cases) {
    const auto run = this->run(c.arguments);
    EXPECT_EQ(run.exit_status, 1) << c.why << "\n" << run.output;
    EXPECT_NE(run.output.find("Error -- The form-factor file would replace an input of the run: " +
                              c.input + "\n"),
              std::string::npos)
        << c.why << "\n" << run.output;
    EXPECT_EQ(file_contents("a.dat"), a) << c.why;
    EXPECT_EQ(file_contents("b.dat"), b) << c.why;
  }
}

TEST_F(FormgenProgram, MoreThanFiftyComponentsAreRefused) {
  // Both ends are included, so 10 to 60 makes 51 files, one more than the limit. Five points per
  // file are enough because no curve should get as far as being processed.
  for (int i = 10; i <= 60; ++i) {
    std::string name = "m";
    name += std::to_string(i);
    name += ".dat";
    write_guinier_curve(name, 10, 5);
  }
  auto run = this->run({"m*.dat"});
  EXPECT_EQ(run.exit_status, 1);
  // The comparison is with the entire output: nothing else may be printed before the refusal,
  // neither a list of names nor a progress line.
  EXPECT_EQ(run.output, "  Error -- More than 50 components \n");
  run = this->run({"ALL"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(file_contents("formgen_summary.txt").find("  Error -- More than 50 components \n"),
            std::string::npos);
  // In the dialogue the number of components is the first answer, and 51 is refused at once,
  // without asking for names.
  run = this->run({}, "51\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("  Error -- More than 50 components \n"), std::string::npos);
  EXPECT_FALSE(fs::exists("ff.dat"));
}

// The request for 300 points is echoed as given, while the file holds 256. The last row is still
// at s = 0.5, the default upper end, so the cap makes the grid coarser and does not cut its range.
// The low /lmmax keeps the model calculation short.
TEST_F(FormgenProgram, NsAbove256GivesTheCapAndPdisErrorsStop) {
  copy_example("lysozyme.pdb");
  auto run = this->run({"lysozyme.pdb", "/ns", "300", "/lmmax", "4"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" NS=         300\n"), std::string::npos);
  const std::vector<std::string> rows = file_lines("ff.dat");
  EXPECT_EQ(rows.size(), 1u + 256u);
  EXPECT_EQ(rows.back().substr(0, 13), " 0.50000E+00 ");
  // A pdis file without its table stops before the form-factor file is written.
  fs::remove("ff.dat");
  // The file does have an "Rg :" line, so the error can only come from the missing table.
  // read_pdis reports it as a status, which the program prints as iErr and turns into exit status
  // 1.
  pelmo::testing::write_text("bad.out", "no table here\n  Rg :  0.1E+02\n");
  run = this->run({"bad.out"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" Error reading PDIS file, iErr=            1\n"), std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists("ff.dat"));
}

TEST_F(FormgenProgram, DialogueWithNoAndOneComponent) {
  // No component: nothing to make, the run fails and writes no file.
  auto run = this->run({}, "\n\n");
  EXPECT_EQ(run.exit_status, 1) << run.output;
  // 44 is the length of this line with its line end, so the check also fixes it as the very first
  // thing printed.
  EXPECT_EQ(run.output.substr(0, 44), " See Usage in the batch mode: formgen /help\n");
  EXPECT_NE(run.output.find(" FOrmgen calculates formfactor file\n"), std::string::npos);
  EXPECT_NE(run.output.find("  Error -- No components: no form-factor file is made \n"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists("ff.dat"));
  // One curve, a missing name first, the unit asked per file; the output name gets .dat.
  write_guinier_curve("g.dat", 15);
  // The answers in order: number of components, output name without extension, a file that does
  // not exist, the name asked for again, and the unit code. An extra or missing question would
  // shift all answers after it.
  run = this->run({}, "1\nout1\nnothere.dat\ng.dat\n2\n");
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" Nff=           1\n"), std::string::npos);
  EXPECT_EQ(run.output.find("FFName="), std::string::npos) << "batch mode only";
  EXPECT_NE(run.output.find(" File does not exist, please reenter \n"), std::string::npos);
  EXPECT_NE(run.output.find(" Component N=           1  was taken from g.dat\n"),
            std::string::npos)
      << run.output;
  const std::vector<std::string> rows = file_lines("out1.dat");
  ASSERT_EQ(rows.size(), 31u);
  EXPECT_EQ(rows[0], "FormFactor file for FRACFIT created from: g.dat");
  // Unit 2: the last s, 0.3 nm⁻¹, is 0.03 1/Å.
  EXPECT_EQ(rows.back().substr(0, 13), " 0.30000E-01 ");
  // End of input at a question ends the run with status 0.
  run = this->run({}, "1\n");
  EXPECT_EQ(run.exit_status, 0);
}

// The sphere of radius 20 Å in 1/nm on 400 points, with 1 % errors.
void write_sphere_curve(const std::string& path) {
  // The intensity is 1000 times the squared sphere amplitude at s·R. As s is in 1/nm and R in Å,
  // the factor 0.1 brings them together: the last point, 0.0125 · 400 = 5 1/nm, is 0.5 1/Å and
  // gives s·R = 10. That is also the default upper end of the model's grid.
  std::ostringstream text;
  text << "sphere R 20 A, s in 1/nm\n";
  for (int i = 1; i <= 400; ++i) {
    const double s_nm = 0.0125 * i;
    const double intensity = 1000.0 * std::pow(test::sphere_amplitude(s_nm * 0.1 * 20.0), 2);
    // The constant 1e-3 keeps the errors above zero near the minima of the sphere curve, where one
    // per cent of the intensity would nearly vanish.
    text << format_text("(3E15.7)", {s_nm, intensity, 0.01 * intensity + 1e-3}) << '\n';
  }
  pelmo::testing::write_text(path, text.str());
}

// The configuration file of a pdis job without questions: the sphere in 1/nm (ISCALE 2, so
// the result file is in 1/Å), Dmax 40 Å.
void write_pdis_configuration() {
  // Pairs of keyword and value, in the order they are written to the file. INPUT1 and OUTPUT tie
  // the job to the test: sphere.dat has to exist before pdis starts, and sphere.out is what
  // formgen and read_pdis take up afterwards.
  const char* const rows[][2] = {
      {"PRINTER", "postscr"}, {"INPUT1", "sphere.dat"}, {"INPUT2", "none"}, {"NSKIP1", "0"},
      {"NSKIP2", "0"},        {"OUTPUT", "sphere.out"}, {"ISCALE", "2"},    {"DEVIAT", "0.0"},
      {"PLOINP", "No"},       {"EXPERT", "none"},       {"LKERN", "No"},    {"JOBTYP", "0"},
      {"LZRMIN", "Yes"},      {"LZRMAX", "Yes"},        {"RMAX", "40"},     {"NREAL", "61"},
      {"KERNEL", "kern.bin"}, {"IDET", "0"},            {"ALPHA", "1.0"},   {"EVAERR", "Yes"},
      {"PLOERR", "No"},       {"NEXTJOB", "No"}};
  std::ofstream cfg("pdis.cfg");
  cfg << "Sphere R 20\n";
  for (const auto& row : rows) {
    std::string keyword = row[0];
    // Pads the keyword with blanks to eight characters so that the bracket always stands in column
    // nine, as in "INPUT1  [ sphere.dat ]". A keyword of more than eight characters would be cut.
    keyword.resize(8, ' ');
    cfg << keyword << "[ " << row[1] << " ]\n";
  }
}

// Reads one column of a form-factor file back as numbers, with column 0 the s axis. A field is 12
// characters wide and the next begins 13 further on, so column 2 starts at character 26. The loop
// starts at 1 to pass the title line.
std::vector<double> column_of(const std::vector<std::string>& rows, int column) {
  std::vector<double> values;
  for (std::size_t i = 1; i < rows.size(); ++i)
    values.push_back(std::stod(rows[i].substr(13 * column, 12)));
  return values;
}

// Follows one sphere through pdis, formgen and fracfit. The test computes the expected columns
// itself with the library functions, compares them with ff.dat row by row, then mixes the printed
// columns with known weights and checks that the fit and fracfit both recover them. Each stage
// reads files written by the one before, so the order is fixed.
TEST_F(FormgenProgram, ModelCurveAndPdisFileEndToEnd) {
  copy_example("lysozyme.pdb");
  write_sphere_curve("sphere.dat");
  write_pdis_configuration();
  const auto pdis = pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/pdis", {}, {""});
  ASSERT_EQ(pdis.exit_status, 0) << pdis.output;
  // /undat applies to sphere.dat alone. The pdis result is already in 1/Å and is read with the
  // default unit of /unout.
  const auto run = this->run({"lysozyme.pdb", "sphere.dat", "sphere.out", "/undat", "2"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> rows = file_lines("ff.dat");
  // Guards the row loop below, which would prove little if nearly all grid points had been left
  // out.
  ASSERT_GT(rows.size(), 100u);
  EXPECT_EQ(rows[0],
            "FormFactor file for FRACFIT created from: lysozyme.pdb sphere.dat sphere.out");

  // The model column is modelscat's curve on its own grid, the master grid.
  std::vector<double> s, model;
  // These values, and the 0.5 passed as the upper end, are the defaults formgen uses when /ns,
  // /lmmax and /smax are not given. They have to change together with the program's defaults.
  int ns = 201, lmax = 15;
  double rg = 0, diameter = 0;
  pelmo::testing::console_text_of([&] {
    modelscat("lysozyme.pdb", 0.5, rg, diameter, s, model, ns, lmax);
  });
  // The pdis column: its I REG, rebinned onto that grid.
  std::vector<double> pdis_s, ireg;
  int n = 0, status = 0;
  read_pdis(curve_unit, "sphere.out", pdis_s, ireg, n, rg, status);
  ASSERT_EQ(status, pdis_table_read);
  std::vector<double> pdis_on_grid(ns), errors(ns);
  ASSERT_TRUE(rebin(n, pdis_s, ireg, std::vector<double>(n, 0.0), ns, s, pdis_on_grid, errors,
                    RebinRule::master_grid));
  // The curve column, to tell why a grid point was left out.
  std::vector<double> curve_s(5000), curve_i(5000), curve_e(5000);
  std::string title;
  int count = 0, columns_read = 0;
  pelmo::testing::console_text_of([&] {
    loadatf("READ SAS", 40, "sphere.dat", title, curve_s, curve_i, curve_e, 5000, count,
            columns_read, 0, status);
  });
  ASSERT_EQ(count, 400);
  // The factor is the single-precision 0.1 widened to double, 0.10000000149011612, the same as
  // unit_factor gives for code 2. A plain 0.1 would put the points at slightly different positions
  // than in the program.
  for (double& value : curve_s) value *= static_cast<double>(0.1f);
  std::vector<double> curve_on_grid(ns);
  rebin(count, curve_s, curve_i, std::vector<double>(count, 0.0), ns, s, curve_on_grid, errors,
        RebinRule::master_grid);
  // Walks the grid and the file side by side. row starts after the title and advances only when
  // the file's row matches grid point j, so a point that was left out costs a step in j but none
  // in row.
  std::size_t row = 1;
  int dropped = 0;
  for (int j = 0; j < ns; ++j) {
    // Only the first 26 characters, the fields of s and the model, are compared, so the two zeros
    // merely fill the remaining columns.
    const std::string expected = form_factor_row(s[j], std::vector<double>{model[j], 0.0, 0.0});
    if (row < rows.size() && rows[row].substr(0, 26) == expected.substr(0, 26)) {
      // Formats the value as if it were an s, which yields a single field of 12 characters. The
      // pdis column is the fourth, and 3 · 13 = 39 is where it starts in the row.
      const std::string pdis_field = form_factor_row(pdis_on_grid[j], {}).substr(0, 12);
      EXPECT_EQ(rows[row].substr(39, 12), pdis_field) << "s " << s[j];
      ++row;
    } else {
      // Only points where a component is 0 are left out.
      EXPECT_TRUE(pdis_on_grid[j] == 0.0 || curve_on_grid[j] == 0.0 || model[j] == 0.0)
          << "s " << s[j];
      ++dropped;
    }
  }
  EXPECT_EQ(row, rows.size()) << "every row is a grid point in order";
  // Written and left-out points must add up to the whole grid, so none can disappear without
  // having been checked in the else branch.
  EXPECT_EQ(static_cast<int>(rows.size()) - 1 + dropped, ns);

  // fracfit reads the three columns ...
  const std::vector<double> grid = column_of(rows, 0);
  // The columns are taken from the printed file and not from the computed curves, so the mixture
  // is exact for the rounded numbers that the fit and fracfit will read.
  std::vector<std::vector<double>> columns = {column_of(rows, 1), column_of(rows, 2),
                                              column_of(rows, 3)};
  const double coefficients[] = {1e-4, 0.5, 2.0};
  std::ostringstream mix;
  mix << "noise-free mixture\n";
  std::vector<double> b;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    double value = 0;
    for (int k = 0; k < 3; ++k) value += coefficients[k] * columns[k][i];
    b.push_back(value);
    // Twelve decimals keep the rounding of the mixture far below that of the form factors. The s
    // values are those of ff.dat, so both files share one grid.
    mix << format_text("(3E20.12)", {grid[i], value, 0.01 * value}) << '\n';
  }
  pelmo::testing::write_text("mix.dat", mix.str());
  // npts goes in as the room for points and comes back as the number read, which is compared with
  // the grid below.
  int ncur = 0, npts = 5000;
  // The table holds one curve after another with 5000 places each, so point i of curve k is at k ·
  // 5000 + i.
  std::vector<double> read_s(5000), table(5000 * 50);
  pelmo::testing::console_text_of([&] { loancur(31, "ff.dat", ncur, npts, read_s, table, status); });
  ASSERT_EQ(ncur, 3);
  ASSERT_EQ(npts, static_cast<int>(grid.size()));
  // ... and a non-negative fit of them gives back the coefficients.
  const int m = npts;
  std::vector<double> a(static_cast<std::size_t>(m) * 3), x(3), w(3), zz(m);
  // Packs the three curves closely, column after column, with m values each: the gap from one
  // curve to the next shrinks from 5000 to m, the row count passed to the solver.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < m; ++i) a[k * m + i] = table[k * 5000 + i];
  std::vector<int> index(3);
  double rnorm = 0;
  int p = 0, code = 0;
  f04nnls1(a.data(), m, m, 3, b.data(), x.data(), rnorm, index.data(), p, w.data(), zz.data(),
           code);
  ASSERT_EQ(code, nnls_solved);
  // The ratio is tested and not the difference, because the weights run from 1e-4 to 2 and an
  // absolute limit of 1e-6 would let the smallest be off by one per cent.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(x[k] / coefficients[k], 1.0, 1e-6) << k;
  const auto fracfit = pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/fracfit",
                                                   {"/ff", "ff.dat", "/dat", "mix.dat"});
  ASSERT_EQ(fracfit.exit_status, 0) << fracfit.output;
  const std::vector<std::string> log = file_lines("fracfit.log");
  ASSERT_GE(log.size(), 8u);
  // Three weights, and volume fractions c_k·√I_k(0) normalised (MW taken as √I(0)).
  const std::string& result = log[log.size() - 2];
  double fractions[3], total = 0;
  // Stores the fraction and adds it to the total in one expression. The first row of each column
  // stands in for I(0), as the file may begin at a later grid point.
  for (int k = 0; k < 3; ++k) total += fractions[k] = coefficients[k] * std::sqrt(columns[k][0]);
  for (int k = 0; k < 3; ++k) {
    // The fractions are read at fixed positions, seven characters each from 53, 67 and 81, so a
    // change to the layout of this log line breaks the test.
    const double printed = std::stod(result.substr(53 + 14 * k, 7));
    EXPECT_NEAR(printed, fractions[k] / total, 1.5e-3) << result;
  }
}

}  // namespace
}  // namespace pelmo::formgen
