// pdis as a user runs it, with names and values that would destroy an input or give no
// result: a pdis.cfg whose OUTPUT, KERNEL or final expert file leads to the configuration file
// or the data (under another name, a hard link, a symbolic link), and sizes beyond what the
// kernel table resolves, in the file (a fatal stop) and in the dialogue (asked again). Every
// input stays byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "program_run_directory.hpp"
#include "text_files.hpp"

namespace {

namespace fs = std::filesystem;

using pelmo::testing::file_contents;

// A configuration that runs the conalbumin job without a question (ALPHA positive).
const std::vector<std::pair<std::string, std::string>> quiet_job = {
    {"PRINTER", "postscr"}, {"INPUT1", "conalbumin.dat"}, {"INPUT2", "none"},
    {"NSKIP1", "0"},        {"NSKIP2", "0"},              {"OUTPUT", "conalbumin.out"},
    {"ISCALE", "1"},        {"DEVIAT", "0.0"},            {"PLOINP", "No"},
    {"EXPERT", "none"},     {"LKERN", "No"},              {"JOBTYP", "0"},
    {"LZRMIN", "Yes"},      {"LZRMAX", "Yes"},            {"RMAX", "95"},
    {"NREAL", "61"},        {"KERNEL", "kern.bin"},       {"IDET", "0"},
    {"ALPHA", "1.0"},       {"EVAERR", "No"},             {"PLOERR", "No"},
    {"NEXTJOB", "No"}};

class PdisInputs : public pelmo::testing::ProgramRunDirectory {
 protected:
  PdisInputs() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/pdis") {}
  // Writes pdis.cfg: the quiet job with some values changed ("-": the row left out) and rows
  // of its defaults added, before NEXTJOB, which ends the job's block.
  static void write_configuration(const std::map<std::string, std::string>& changed) {
    std::ofstream cfg("pdis.cfg");
    cfg << "Conalbumin, names and values to refuse\n";
    const auto write_row = [&](std::string keyword, const std::string& value) {
      keyword.resize(8, ' ');
      cfg << keyword << "[ " << value << " ]\n";
    };
    for (const auto& [keyword, value] : quiet_job) {
      const auto found = changed.find(keyword);
      if (keyword == "NEXTJOB") {
        for (const auto& added : changed) {
          const bool known =
              std::any_of(quiet_job.begin(), quiet_job.end(),
                          [&added](const auto& row) { return row.first == added.first; });
          if (!known) write_row(added.first, added.second);
        }
      }
      if (found != changed.end() && found->second == "-") continue;
      write_row(keyword, found == changed.end() ? value : found->second);
    }
  }
};

TEST_F(PdisInputs, OutputNamesThatLeadToAnInputAreAskedAgain) {
  struct Case {
    std::map<std::string, std::string> changed;
    std::string answers;   // for the refused name, asked again
    std::string refused;   // the name of the input in the reason line
    std::string keyword;   // the question asked again
    std::string written;   // the file written instead
    const char* why;
  };
  const Case cases[] = {
      {{{"KERNEL", "pdis.cfg"}}, "k2.bin\n", "pdis.cfg", "KERNEL", "k2.bin",
       "the kernel over the configuration file"},
      {{{"OUTPUT", "pdis.cfg"}}, "r2.out\n", "pdis.cfg", "OUTPUT", "r2.out",
       "the result over the configuration file"},
      {{{"OUTPUT", "./pdis.cfg"}}, "r2.out\n", "pdis.cfg", "OUTPUT", "r2.out",
       "another spelling of the same name"},
      {{{"KERNEL", "hard.dat"}}, "k2.bin\n", "conalbumin.dat", "KERNEL", "k2.bin",
       "a hard link to the data file"},
      {{{"OUTPUT", "soft.cfg"}}, "r2.out\n", "pdis.cfg", "OUTPUT", "r2.out",
       "a symbolic link to the configuration file"},
      {{{"OUTPUT", "expert.par"}, {"EXPERT", "expert.par"}}, "r2.out\nnone\n", "expert.par", "OUTPUT",
       "r2.out", "an input the configuration names for a later question"},
  };
  for (const Case& c : cases) {
    for (const char* name : {"pdis.cfg", "conalbumin.dat", "hard.dat", "soft.cfg", "expert.par",
                             "k2.bin", "r2.out", "kern.bin", "conalbumin.out"}) {
      fs::remove(name);
    }
    copy_example("conalbumin_sans.dat");
    fs::rename("conalbumin_sans.dat", "conalbumin.dat");
    write_configuration(c.changed);
    fs::create_hard_link("conalbumin.dat", "hard.dat");
    fs::create_symlink("pdis.cfg", "soft.cfg");
    // The expert file of the last case: the built-in control values, as pdis saves them.
    std::ofstream("expert.par") << "1 1 1 1 1 1\n0.3 0.4 1 1 0.1 0.1\n0.7 1.1 0 1 1 0.95\n\n";
    const std::string configuration = file_contents("pdis.cfg");
    const std::string data = file_contents("conalbumin.dat");
    const std::string expert = file_contents("expert.par");
    const auto run = this->run({}, c.answers);
    EXPECT_EQ(run.exit_status, 0) << c.why << "\n" << run.output;
    EXPECT_NE(run.output.find(" This file belongs to the job and is not replaced: " + c.refused +
                              "\n"),
              std::string::npos)
        << c.why << "\n" << run.output;
    std::string invalid = " Invalid input parameter  " + c.keyword;
    invalid.resize(33, ' ');
    EXPECT_NE(run.output.find(invalid + "\n"), std::string::npos) << c.why;
    EXPECT_EQ(file_contents("pdis.cfg"), configuration) << c.why;
    EXPECT_EQ(file_contents("conalbumin.dat"), data) << c.why;
    EXPECT_EQ(file_contents("expert.par"), expert) << c.why;
    EXPECT_TRUE(fs::exists(c.written)) << c.why << "\n" << run.output;
  }
}

TEST_F(PdisInputs, ValuesBeyondWhatTheJobComputes) {
  // The largest s of the conalbumin curve is about 0.2 1/Å: Rmax*Smax stays below the bound
  // 2499·π = 7850.8 up to an RMAX of some 39 000 Å.
  struct Case {
    std::map<std::string, std::string> changed;
    std::string answers;
    int exit_status;
    std::string message;  // on the screen
    const char* why;
  };
  const Case cases[] = {
      {{{"RMAX", "1e308"}}, "", 1,
       " PDIS -F- RMAX [ 1e308 ] of the configuration file: Rmax*Smax above 7850.8\n",
       "a configured size the kernel table cannot resolve is a fatal stop"},
      {{{"RMAX", "-"}}, "1e308\n95\n", 0,
       " Maximum size too large: Rmax*Smax must not exceed 7850.8\n"
       " Invalid input parameter  RMAX   \n",
       "the same size answered in the dialogue is asked again"},
      {{{"ALPHA", "inf"}}, "", 1,
       " PDIS -F- ALPHA [ inf ] of the configuration file is not a finite number\n",
       "no job computes with an infinite value"},
      {{{"NREAL", "99999999999"}}, "", 0, " is too large! Modified to NR = ",
       "NREAL is read from its first three characters and cut to the knots the job holds"},
      {{{"IDET", "1"}, {"FWHM1", "0"}, {"AH1", "1e308"}, {"LH1", "1e308"}, {"AW1", "0"},
        {"LW1", "0"}},
       "", 1,
       " PDIS -F- FWHM1, AH1, LH1, AW1, LW1 of the configuration file: Rmax*Smax with the "
       "smearing above 7850.8\n",
       "configured slits so high that the smeared kernel leaves the table stop the program"},
      {{{"JOBTYP", "6"}, {"RAD56", "1e300"}, {"RMIN", "0"}}, "", 1,
       " PDIS -F- RAD56 [ 1e300 ] of the configuration file: Relative thickness of the shell "
       "must lie in 0 .. 1!\n",
       "a shell thicker than its radius has a negative inner radius (and NaN results)"},
      {{{"JOBTYP", "1"}, {"RMIN", "-1e300"}}, "", 1,
       " PDIS -F- RMIN [ -1e300 ] of the configuration file: Minimum size must not be "
       "negative!\n",
       "a negative smallest radius of spheres (NaN results)"},
      {{{"JOBTYP", "1"}}, "-50\n10\n", 0,
       " Minimum size must not be negative!\n Invalid input parameter  RMIN   \n",
       "the same answered in the dialogue is asked again"},
      {{{"IDET", "1"}}, "0\n1e30\n1e30\n0\n0\n0\n0\n0\n0\n0\n", 0,
       " Smearing too wide: Rmax*Smax with the smearing must not exceed 7850.8\n",
       "the same slits answered in the dialogue are asked again"},
  };
  for (const Case& c : cases) {
    for (const char* name : {"pdis.cfg", "conalbumin.dat", "kern.bin", "conalbumin.out"}) {
      fs::remove(name);
    }
    copy_example("conalbumin_sans.dat");
    fs::rename("conalbumin_sans.dat", "conalbumin.dat");
    write_configuration(c.changed);
    const std::string configuration = file_contents("pdis.cfg");
    const std::string data = file_contents("conalbumin.dat");
    const auto run = this->run({}, c.answers);
    EXPECT_EQ(run.exit_status, c.exit_status) << c.why << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.why << "\n" << run.output;
    EXPECT_EQ(run.output.find("NaN"), std::string::npos) << c.why;
    EXPECT_EQ(run.output.find("nan"), std::string::npos) << c.why;
    EXPECT_EQ(file_contents("pdis.cfg"), configuration) << c.why;
    EXPECT_EQ(file_contents("conalbumin.dat"), data) << c.why;
  }
}

}  // namespace

namespace {

TEST_F(PdisInputs, ExpertFileSavedAtTheEndKeepsTheJobFiles) {
  // A dialogue that changes DISCRP's weight, so that the end offers to save the control values;
  // the names of the data, result and kernel files are refused and asked again.
  const std::string dialogue =
      "\nconalbumin.dat\n\n\n\n\n"  // PRINTER, INPUT1, OUTPUT, NSKIP1, INPUT2, NSKIP2
      "\nn\n\n"                     // ISCALE, PLOINP, EXPERT
      "\n\n\n\n95\n\n\n\n"          // LKERN, JOBTYP, LZRMIN, LZRMAX, RMAX, NREAL, KERNEL, IDET
      "\nn\n"                       // ALPHA 0: the search, PLOALPH
      "n\n1\n2,0.3\n"               // PLORES; DISCRP's weight 2
      "\n"                          // accept
      "n\n\n";                      // EVAERR, NEXTJOB
  struct Case {
    std::string name;
    std::string refused;
  };
  const Case cases[] = {{"conalbumin.dat", "conalbumin.dat"},
                        {"./pdis.out", "pdis.out"},
                        {"kern.bin", "kern.bin"}};
  for (const Case& c : cases) {
    for (const char* name : {"conalbumin.dat", "pdis.out", "kern.bin", "expert.txt"}) {
      fs::remove(name);
    }
    copy_example("conalbumin_sans.dat");
    fs::rename("conalbumin_sans.dat", "conalbumin.dat");
    const std::string data = file_contents("conalbumin.dat");
    const auto run = this->run({}, dialogue + c.name + "\nexpert.txt\n");
    EXPECT_EQ(run.exit_status, 0) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find(" This file belongs to the job and is not replaced: " + c.refused +
                              "\n"),
              std::string::npos)
        << c.name << "\n" << run.output;
    EXPECT_EQ(file_contents("conalbumin.dat"), data) << c.name;
    EXPECT_NE(file_contents("pdis.out").find("Distance distribution"), std::string::npos)
        << c.name;
    EXPECT_TRUE(fs::exists("expert.txt")) << c.name;
  }
}

}  // namespace
