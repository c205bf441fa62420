// fracfit run as a program in its own folder: the usage text byte for byte, the command-line
// errors (unknown keyword, illegal value, unexpected words, a missing named file, too many
// words) with their summary record and exit status 1, the batch over a list of three files,
// the refused .fit name, the skipped unreadable file, the range errors, and an interactive
// transcript on the sasmodels mixture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mixture_fixture.hpp"        // for make_mixture_files
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "shared_folder_runs.hpp"     // for run_together, own_folder_files
#include "sys/format.hpp"             // for format_text
#include "text_files.hpp"             // for file_contents, file_lines, count_of, write_text
#include "write_faults.hpp"           // for folder_files, expect_files_kept

namespace pelmo::fracfit {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::count_of;
using pelmo::testing::file_contents;
using pelmo::testing::file_lines;

const char* const usage_text =
    " Use in the batch mode:\n"
    " fracfit [/ff <FF_File1>] [/dat <Dat_File>]\n"
    " [/param1 <param1>]...[/paramN <paramN>]\n"
    " \n"
    " where the arguments FF_File and Dat_File should be the\n"
    " name of a ASCII format file (extension .dat or .txt).\n"
    " Dat_File is experimental scattering data file name.\n"
    " Wildcards  (e.g. m?.dat or *.dat) are permitted, in\n"
    " which case the program makes a loop over these files\n"
    " If  Dat_File is not specified or Dat_File = all\n"
    " then all DAT files will be processed.      .\n"
    " The command option \"/dat\" is optional for Dat_File and\n"
    " can be omitted.\n"
    "                                                  \n"
    " The following program options can be given as\n"
    " keys with parameters\n"
    " /ff   Formfactor file\n"
    " /dat  Experimental data file\n"
    " /un   Angular units (default 1)\n"
    " /smin  minimum value of angular axis\n"
    " /smax  maximum value of angular axis\n"
    " /out  the name of the output file,\n"
    "                           default is fracfit.log\n"
    " /pl   plot the fitted curves\n"
    " /br   brief output for log file\n"
    " Examples:\n"
    "                                                 \n"
    " fracfit  /ff ff.dat /dat m01.dat  /un 2\n"
    " for fitting m01.dat file using the formfactor\n"
    " file ff.dat  with the angular axis in nm-1\n"
    "                                                 \n"
    "                                                 \n"
    " fracfit /ff ff2.dat m*.dat /smin 0.5 /pl /br\n"
    " for processing all experimental data files with\n"
    " the names beginning with \"m\" and with \"dat\" extension\n"
    " using the formfactor file ff2.dat. The fitting will\n"
    " be applied from smin=0.5 for the experimental curves.\n"
    " The fits will be plotted and output fracfit.log file\n"
    " will have the brief format.\n"
    "                                                 \n"
    " fracfit /ff ff3.dat m03.dat /out m03.log /un 3\n"
    " for fitting m03.dat file using the formfactor\n"
    " file ff3.dat  with the angular units 3 (2*pi*s, A-1).\n"
    " \n";

class FracfitProgram : public pelmo::testing::ProgramRunDirectory {
 protected:
  FracfitProgram() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/fracfit") {}
  void TearDown() override {
    ProgramRunDirectory::TearDown();
    fs::remove_all(dir_);
  }
};

TEST_F(FracfitProgram, UsageText) {
  for (const char* word : {"/h", "/HELP", "-h"}) {
    const auto run = this->run({word});
    EXPECT_EQ(run.exit_status, 0) << word;
    EXPECT_EQ(run.output, usage_text) << word;
  }
}

TEST_F(FracfitProgram, UsageLeavesNoFile) {
  pelmo::testing::write_text("vofr_summary.txt", " an earlier batch\n");
  pelmo::testing::write_text("m01.dat", "0.1 1.0 0.1\n");
  const auto before = pelmo::testing::folder_files();
  const std::vector<std::vector<std::string>> lines = {{"/help"}, {"m01.dat", "/h", "/un", "2"}};
  for (const auto& arguments : lines) {
    const auto run = this->run(arguments);
    EXPECT_EQ(run.exit_status, 0) << arguments.front();
    EXPECT_EQ(run.output, usage_text) << arguments.front();
    pelmo::testing::expect_files_kept(before, {}, arguments.front());
  }
}

// A form-factor file of one Guinier component (Rg 10 Å) on 0..0.2 1/Å and a data file of the
// same curve, enough for a run that gets as far as its .fit name.
void write_small_files() {
  std::string ff = "small\n", data = "small data\n";
  for (int i = 0; i <= 20; ++i) {
    const double s = 0.01 * i, intensity = std::exp(-s * s * 100.0 / 3.0);
    ff += format_text("(2(E12.5,1X))", {s, intensity}) + "\n";
    if (i >= 2 && i <= 18)
      data += format_text("(3(E15.7))", {s, intensity, 0.01 * intensity}) + "\n";
  }
  pelmo::testing::write_text("ff.dat", ff);
  pelmo::testing::write_text("m01.dat", data);
}

TEST_F(FracfitProgram, CommandLineErrors) {
  write_small_files();
  struct Case {
    std::vector<std::string> arguments;
    std::string screen_part;
    const char* source;
  } cases[] = {
      {{"/ff", "ff.dat", "/zz", "1"},
       " Error: unknown keyword: \n Keyword #   2:  [/ZZ]  =  [1]\n",
       "unknown keyword"},
      {{"/ff", "ff.dat", "/h"},
       " Error: unknown keyword: \n Keyword #   2:  [/H]  =  []\n",
       "/h after another keyword"},
      {{"/un", "x", "/ff", "ff.dat"},
       " Error: Illegal keyword value: \n Keyword #   1:  [/UN]  =  [x]\n",
       "/un x"},
      {{"/smin", "0..1"}, " Error: Illegal keyword value: \n", "/smin not a number"},
      {{"/ff", "ff.dat", "all", "x.dat"},
       " Error -- Unexpected words encountered \n",
       "all with another word"},
      {{"/ff", "ff.dat", "m*.dat", "n01.dat"},
       " Error -- File does not exist n01.dat\n",
       "a missing word after a pattern"},
      {{"/ff", "ff.dat", "n01.dat"},
       " Error -- File does not exist n01.dat\n",
       "a missing named file"},
  };
  for (const Case& c : cases) {
    fs::remove("vofr_summary.txt");
    const auto run = this->run(c.arguments);
    EXPECT_EQ(run.exit_status, 1) << c.source;
    EXPECT_NE(run.output.find(c.screen_part), std::string::npos) << c.source << "\n" << run.output;
    const std::string summary = file_contents("vofr_summary.txt");
    EXPECT_EQ(summary.find("\n Created by FRACFIT v. 22 on "), 0u) << c.source;
    EXPECT_NE(summary.find(c.screen_part), std::string::npos) << c.source;
    EXPECT_FALSE(fs::exists("m01.fit")) << c.source;
  }
  std::vector<std::string> many(33, "m01.dat");
  many.insert(many.begin(), {"/ff", "ff.dat"});
  const auto run = this->run(many);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" Error -- Too many words in the command line \n"), std::string::npos);
  // /pl takes the next word as its value: no data name is given, so the DAT files are listed
  // (m01.dat) and the form-factor file is left out of that list.
  fs::remove("vofr_summary.txt");
  const auto eaten = this->run({"/ff", "ff.dat", "/pl", "n01.dat"});
  EXPECT_EQ(eaten.output.find("File does not exist"), std::string::npos);
  EXPECT_NE(eaten.output.find("Output file name: m01.fit"), std::string::npos) << eaten.output;
  EXPECT_EQ(eaten.output.find("Output file name: ff.fit"), std::string::npos);
}

// A form-factor file of 51 columns is read with its first 50; twelve and more components are
// numbered in full.
TEST_F(FracfitProgram, FiftyOneColumnsReadAsFifty) {
  write_small_files();
  std::string ff = "fifty-one\n";
  for (int i = 0; i <= 20; ++i) {
    const double s = 0.01 * i;
    ff += format_text("(E12.5)", {s});
    for (int k = 1; k <= 51; ++k) {
      ff += ' ';
      ff += format_text("(E12.5)", {std::exp(-s * s * k)});
    }
    ff += "\n";
  }
  pelmo::testing::write_text("ff51.dat", ff);
  const auto run = this->run({"/ff", "ff51.dat", "m01.dat", "/br"});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" Number of fracfits ..................................... : 50\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("\n  Form-factor number 12\n"), std::string::npos);
  EXPECT_EQ(run.output.find("Form-factor number 51"), std::string::npos);
}

TEST_F(FracfitProgram, BatchOverAList) {
  testing::make_mixture_files();
  for (const char* name : {"m01.dat", "m02.dat", "m03.dat"}) fs::copy_file("mix.dat", name);
  fs::remove("mix.dat");
  fs::remove("mixn.dat");
  const auto run = this->run({"/ff", "ff.dat", "m*.dat", "/un", "2", "/br"});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  for (const char* name : {"m01.fit", "m02.fit", "m03.fit"}) {
    const std::vector<std::string> lines = file_lines(name);
    ASSERT_EQ(lines.size(), 301u) << name;
    EXPECT_EQ(lines[0].substr(0, 57), " FRACFIT fit: s, Iexp, Ifit, sigma, discrepancies.  Chi= ");
    EXPECT_EQ(lines[1].size(), 65u);
  }
  const std::vector<std::string> log = file_lines("fracfit.log");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].substr(0, 20), "             m01.dat");
  EXPECT_EQ(log[2].substr(0, 20), "             m03.dat");
  // The fractions 0.2, 0.5, 0.3 in the three pairs of the result line.
  EXPECT_EQ(log[0].substr(53, 7), "  0.200");
  EXPECT_EQ(log[0].substr(67, 7), "  0.500");
  EXPECT_EQ(log[0].substr(81, 7), "  0.300");
  EXPECT_FALSE(fs::exists("vofr_inp.lst"));
  EXPECT_EQ(run.output.substr(run.output.size() - 3), "OK\n");
  // The .fit file of data in 1/nm carries s in 1/Å: the first point 0.1 1/nm is 0.01 1/Å.
  EXPECT_EQ(file_lines("m01.fit")[1].substr(0, 13), "   0.1000E-01");
}

// Two batches over lists started together in one folder that holds a list of the list's name
// (another run's): each fits its own files, and the folder's files keep their bytes.
TEST_F(FracfitProgram, TwoBatchesInOneFolderKeepToTheirOwnLists) {
  testing::make_mixture_files();
  for (const char* name : {"m01.dat", "m02.dat", "n01.dat"}) fs::copy_file("mix.dat", name);
  fs::remove("mix.dat");
  fs::remove("mixn.dat");
  pelmo::testing::write_text("vofr_inp.lst", "another run's list\n");
  const auto inputs = pelmo::testing::own_folder_files();
  const auto runs = pelmo::testing::run_together(
      program_file(), {std::vector<std::string>{"/ff", "ff.dat", "m*.dat", "/br", "/out", "m.log"},
                       std::vector<std::string>{"/ff", "ff.dat", "n*.dat", "/br", "/out", "n.log"}});
  EXPECT_EQ(runs[0].exit_status, 0) << runs[0].output;
  EXPECT_EQ(runs[1].exit_status, 0) << runs[1].output;
  const std::vector<std::string> m = file_lines("m.log"), n = file_lines("n.log");
  ASSERT_EQ(m.size(), 2u);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(m[0].substr(0, 20), "             m01.dat");
  EXPECT_EQ(m[1].substr(0, 20), "             m02.dat");
  EXPECT_EQ(n[0].substr(0, 20), "             n01.dat");
  pelmo::testing::expect_own_files_kept(
      inputs, {"m.log", "n.log", "m01.fit", "m02.fit", "n01.fit", "vofr_summary.txt"},
      "two batches");
}

TEST_F(FracfitProgram, FaultsOfBatchRuns) {
  testing::make_mixture_files();
  // A data file whose .fit name is itself is refused before it is overwritten.
  fs::copy_file("mix.dat", "same.fit");
  const std::string before = file_contents("same.fit");
  auto run = this->run({"/ff", "ff.dat", "same.fit", "/un", "2"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(
                " FRACFIT -E- The output file must differ from the data and form-factor files."),
            std::string::npos);
  EXPECT_EQ(file_contents("same.fit"), before);
  // An unreadable entry of the list is skipped after the line of "="; the next one is fitted.
  pelmo::testing::write_text("a0.dat", "");
  fs::copy_file("mix.dat", "a1.dat");
  run = this->run({"/ff", "ff.dat", "a*.dat", "/un", "2", "/br"});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  const std::string rule(32, '=');
  EXPECT_NE(run.output.find(rule), std::string::npos);
  EXPECT_TRUE(fs::exists("a1.fit"));
  // ... and one at the end of the list ends the run with status 1.
  fs::rename("a0.dat", "a2.dat");
  run = this->run({"/ff", "ff.dat", "a*.dat", "/un", "2", "/br"});
  EXPECT_EQ(run.exit_status, 1);
  // Data wholly outside the form factors' range: "Wrong range of s." and status 1.
  run = this->run({"/ff", "ff.dat", "a1.dat", "/un", "3"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("\nWrong range of s.\n"), std::string::npos) << run.output;
  // A log that cannot be opened: " Open file error." with its name and status 1.
  run = this->run({"/ff", "ff.dat", "a1.dat", "/un", "2", "/out", "no_such_dir/x.log"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("\n Open file error. no_such_dir/x.log\n"), std::string::npos)
      << run.output;
  // A name longer than 80 characters is used whole (cut, it named another file).
  const std::string long_name = std::string(90, 'n') + ".dat";
  fs::copy_file("mix.dat", long_name);
  run = this->run({"/ff", "ff.dat", long_name, "/un", "2", "/br"});
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_TRUE(fs::exists(std::string(90, 'n') + ".fit"));
  // A /SMIN-/SMAX range that fails the check ends the run after its message.
  run = this->run({"/ff", "ff.dat", "a1.dat", "/un", "2", "/smin", "0.3", "/smax", "0.2"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(count_of(run.output, " Wrong range of s. Please repeat the values of s."), 1);
}

TEST_F(FracfitProgram, InteractiveTranscript) {
  const testing::MixtureTruth truth = testing::make_mixture_files();
  // Option 0, the form-factor file, the three MW and Rg defaults, the data file, unit 2, the
  // operable range, non-negativity, the .fit name, no plot, no further data set.
  const std::string answers = "0\nff.dat\n\n\n\nmix.dat\n2\n\nY\n\nN\nN\n";
  const auto run = this->run({}, answers);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" Form-factor number 3"), std::string::npos);
  EXPECT_NE(run.output.find(" ChiSquare     <MW>      <Rg>        Volume fractions +- errors"),
            std::string::npos);
  EXPECT_NE(run.output.find("  0.200+-"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists("mix.fit"));
  const std::vector<std::string> log = file_lines("fracfit.log");
  ASSERT_GE(log.size(), 12u);
  EXPECT_EQ(log[1], "         ***   F R A C F I T *** ");
  EXPECT_EQ(log[4], " Option 0: a set of form-factors and several sets of experimental data ");
  EXPECT_EQ(log[5].substr(0, 37), " Form-factor file              ff.dat");
  EXPECT_EQ(log[6].substr(0, 29), " Real fracfit weights        ");
  EXPECT_EQ(log.back(), std::string(80, '='));
  // A range that fails the check is asked again with the operable range as default; an smin
  // below the data but above the form factors' start becomes the operable minimum.
  const auto ranged = this->run({}, "0\nff.dat\n\n\n\nmix.dat\n2\n0.3 0.2\n0.005 0.4\nY\n\nN\nN\n");
  EXPECT_EQ(ranged.exit_status, 0) << ranged.output;
  EXPECT_EQ(count_of(ranged.output, " Wrong range of s. Please repeat the values of s.\n"), 1);
  EXPECT_EQ(count_of(ranged.output, "Range for evaluation of Scattering"), 2);
  EXPECT_NE(ranged.output.find(" 0.01000 0.40000 was taken into account, left value was wrong."),
            std::string::npos)
      << ranged.output;
  // Option 1 writes the log header with its own option line on its first pass.
  fs::remove("fracfit.log");
  const auto option1 = this->run({}, "1\nff.dat\n\n\n\nmix.dat\n2\n\nY\n\nN\nN\n");
  EXPECT_EQ(option1.exit_status, 0) << option1.output;
  EXPECT_NE(option1.output.find("Process another form-factor set"), std::string::npos);
  EXPECT_EQ(file_lines("fracfit.log")[4],
            " Option 1: a set of experimental data and several sets of form-factors ");
  // Two-column data get the announced errors sqrt|smoothed I|, which the .fit file shows.
  {
    std::ifstream in("mix.dat");
    std::ofstream out("two.dat");
    std::string line;
    std::getline(in, line);
    out << line << "\n";
    double q = 0, i = 0, e = 0;
    while (in >> q >> i >> e) out << q << " " << i << "\n";
  }
  const auto two = this->run({"/ff", "ff.dat", "two.dat", "/un", "2", "/br"});
  EXPECT_EQ(two.exit_status, 0) << two.output;
  EXPECT_NE(two.output.find(" Experimental error were generate automatically \n"
                            " by Sqrt from smoothed experimental intensity.  \n"),
            std::string::npos);
  const std::vector<std::string> fit = file_lines("two.fit");
  ASSERT_GT(fit.size(), 100u);
  for (std::size_t k = 1; k < fit.size(); k += 37) {
    std::istringstream row(fit[k]);
    double q = 0, iexp = 0, ifit = 0, sigma = 0;
    row >> q >> iexp >> ifit >> sigma;
    EXPECT_NEAR(sigma, std::sqrt(iexp), 0.01 * std::sqrt(iexp)) << fit[k];
  }
  // End of input at a question ends the run with status 0.
  const auto ended = this->run({}, "0\nff.dat\n");
  EXPECT_EQ(ended.exit_status, 0);
  (void)truth;
}

}  // namespace
}  // namespace pelmo::fracfit
