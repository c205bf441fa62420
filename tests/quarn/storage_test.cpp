// SAVE and RECOVER through the storage file: a whole data set back after a run, the short data
// set, data sets told apart by their markers, nothing saved without variables, the mode of an
// automatic run restored, and damaged files refused before anything is stored.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "monitor_fixture.hpp"
#include "package_files.hpp"
#include "sys/units.hpp"

namespace pelmo::quarn {
namespace {

class Storage : public testing_monitor::MonitorRun {};

constexpr std::string_view sure_exit = "EXIT\nY\nY\n";
// Rosenbrock's interactive set-up with its defaults, BFGS, a run (the report's pause and the
// run's question answered).
constexpr std::string_view rosenbrock_run = "PROBLEM,TEST,1\n\n\n\n\nMETHOD,B-F\nRUN\n\n\n";

// Half a unit in the sixth significant digit of the value: what the storage file's six digits
// can keep (relative 5e-7 for a leading 9, 5e-6 for a leading 1).
double six_digits(double value) {
  if (value == 0) return 0;
  return 0.5 * std::pow(10.0, std::floor(std::log10(std::abs(value))) - 5) * (1 + 1e-9);
}

void expect_reals(std::span<const double> got, std::span<const double> want, std::size_t count,
                  const char* item) {
  for (std::size_t i = 0; i < count; ++i)
    EXPECT_NEAR(got[i], want[i], six_digits(want[i])) << item << "(" << i + 1 << ")";
}

TEST_F(Storage, WholeDataSetComesBack) {
  data().output_file = "a_rather_long_output_file_name_of_forty.txt";
  EXPECT_EQ(run(std::string(rosenbrock_run) + "SAVE,,RUN17\n\n" + std::string(sure_exit)), monitor_exit);
  EXPECT_TRUE(shows(" Data marker is:\n \"RUN17\"\n Please remember the identifier!\n"));
  EXPECT_EQ(data().stat(st::storage_unit), console_output_unit);
  const DataSet saved = data();
  // The blocks of the whole data set in the order of the file, the marker before each tag.
  const std::string file = testing_files::whole_file(saved.storage_file);
  const std::regex header("RUN17 ~~~~~ (\\w+):");
  std::vector<std::string> tags;
  for (auto it = std::sregex_iterator(file.begin(), file.end(), header);
       it != std::sregex_iterator(); ++it)
    tags.push_back((*it)[1]);
  const std::vector<std::string> file_order = {
      "NVAR",   "crUnit", "drUnit", "dwUnit",  "MODEE4",  "iStat",  "iSaved", "iFlag",
      "xStart", "xScale", "iFixer", "BL",      "BU",      "xEnd",   "direct", "gStart",
      "gEnd",   "deltaX", "deltaG", "deltaXn", "xStep",   "stpMax", "finDif", "rXTol",
      "deviat", "iAux1",  "aux1",   "aux2",    "aux3",    "aux4",   "rSaved", "Hdiag",
      "Hesse",  "V_eigen", "R_eigen", "fStart", "fEnd",  "deltaF", "rFTol",  "tolScl",
      "hCond",  "temper", "Tsced",  "FrlErr",  "crName",  "drName", "dwName"};
  EXPECT_EQ(tags, file_order);
  // Everything changed in memory.
  data().xStart.fill(9);
  data().xEnd.fill(9);
  data().Hesse.assign(data().Hesse.size(), 9);
  data().Hdiag.fill(9);
  data().iFixer.fill(7);
  data().fEnd = data().FrlErr = data().deltaF = 9;
  data().output_file = "other.txt";
  EXPECT_EQ(run("RECOVER,RUN17\n\n" + std::string(sure_exit)), monitor_exit);
  EXPECT_TRUE(shows(" === END OF RECOVERING\n")) << screen_;
  const DataSet& d = data();
  for (int k = 1; k <= status_elements; ++k) {
    if (k == st::storage_unit) continue;  // closed after the save
    EXPECT_EQ(d.stat(k), saved.stat(k)) << "element " << k;
  }
  EXPECT_EQ(d.crUnit, saved.crUnit);
  EXPECT_EQ(d.drUnit, saved.drUnit);
  EXPECT_EQ(d.dwUnit, saved.dwUnit);
  EXPECT_EQ(d.MODEE4, saved.MODEE4);
  EXPECT_EQ(d.iFlag, saved.iFlag);
  const int n = saved.nVar();
  ASSERT_EQ(n, 2);
  for (int i = 0; i < n; ++i) EXPECT_EQ(d.iFixer[i], saved.iFixer[i]);
  const std::size_t m = static_cast<std::size_t>(n);
  expect_reals(d.xStart, saved.xStart, m, "xStart");
  expect_reals(d.xEnd, saved.xEnd, m, "xEnd");
  expect_reals(d.gEnd, saved.gEnd, m, "gEnd");
  expect_reals(d.xStep, saved.xStep, m, "xStep");
  expect_reals(d.finDif, saved.finDif, m, "finDif");
  expect_reals(d.Hdiag, saved.Hdiag, 2 * m + 1, "Hdiag");
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const std::size_t e = static_cast<std::size_t>(i + j * max_variables);
      EXPECT_NEAR(d.Hesse[e], saved.Hesse[e], six_digits(saved.Hesse[e])) << i << "," << j;
      EXPECT_NEAR(d.V_eigen[e], saved.V_eigen[e], six_digits(saved.V_eigen[e]));
    }
  for (auto [got, want] : {std::pair{d.fEnd, saved.fEnd}, {d.fStart, saved.fStart},
                           {d.FrlErr, saved.FrlErr}, {d.deltaF, saved.deltaF}, {d.rFTol, saved.rFTol}})
    EXPECT_NEAR(got, want, six_digits(want));
  EXPECT_EQ(d.output_file, "a_rather_long_output_file_name_of_forty.txt");  // whole, not cut
  EXPECT_EQ(d.command_file, saved.command_file);
  EXPECT_EQ(d.source_file, saved.source_file);
}

TEST_F(Storage, ShortDataSetAndMarkers) {
  data().xStart[0] = 1.25;
  data().xStart[1] = -2.5;
  data().iFixer.fill(1);
  EXPECT_EQ(run("SET,S,35,2\nSET,S,38,1\nSAVE,X,F=start.sav,S1\n"), monitor_exit);
  const std::string file = testing_files::whole_file("start.sav");
  EXPECT_NE(file.find(" S1 ~~~~~ NVAR:\n 2\n"), std::string::npos) << file;
  EXPECT_EQ(file.find("~~~~~ iStat:"), std::string::npos);  // the six starting blocks only
  data().xStart[0] = data().xStart[1] = 0;
  EXPECT_EQ(run("SET,S,35,2\nRECOVER,X,F=start.sav,S1\n"), monitor_exit);
  EXPECT_EQ(data().xStart[0], 1.25);
  EXPECT_EQ(data().xEnd[1], -2.5);
  EXPECT_EQ(data().stat(st::x_start_defined), 1);
  EXPECT_EQ(data().stat(st::f_start_defined), 0);
  EXPECT_TRUE(shows(" Coordinates of starting point recovered from \"start.sav\"\n"));
  EXPECT_TRUE(shows(" Lower bounds recovered from \"start.sav\"\n"));
  EXPECT_EQ(run("SET,S,35,3\nRECOVER,X,F=start.sav,S1\n"), monitor_exit);
  EXPECT_TRUE(shows(" ERROR: WRONG NUMBER OF VARIABLES: 2!\n"));
  EXPECT_EQ(run("RECOVER,X,F=start.sav,S1\n"), monitor_exit);  // nVar 0
  EXPECT_TRUE(shows(" COMMAND \"RECOVER,X,F=start.sav,S1\" WAS FAILED TO EXECUTE\n"));
  // Two data sets in one file, each found by its marker.
  data().xStart[0] = 3;
  EXPECT_EQ(run("SET,S,35,2\nSET,S,38,1\nSAVE,X,F=two.sav,A\n"), monitor_exit);
  data().xStart[0] = 4;
  EXPECT_EQ(run("SET,S,35,2\nSET,S,38,1\nSAVE,X,F=two.sav,B\n"), monitor_exit);
  EXPECT_EQ(run("SET,S,35,2\nRECOVER,X,F=two.sav,A\n"), monitor_exit);
  EXPECT_EQ(data().xStart[0], 3);
  EXPECT_EQ(run("SET,S,35,2\nRECOVER,X,F=two.sav,B\n"), monitor_exit);
  EXPECT_EQ(data().xStart[0], 4);
  // RECOVER without a marker takes the one of the last SAVE.
  EXPECT_EQ(run("SET,S,35,2\nSET,S,38,1\nSAVE,X,F=two.sav,C\nLOAD,TERMINAL,XSTART,ALL,9\nRECOVER,X\n"),
            monitor_exit);
  EXPECT_EQ(data().xStart[0], 4);
}

TEST_F(Storage, NothingSavedWithoutVariables) {
  EXPECT_EQ(run("SAVE,F=empty.sav,M\n\n"), monitor_exit);
  EXPECT_TRUE(shows(" ERROR: ZERO NUMBER OF PROBLEM VARIABLES!\n"));
  EXPECT_TRUE(shows(" DATA SET IS INCOMPLETE FOR THE COMPUTATION TO PERFORM\n"));
  EXPECT_EQ(testing_files::whole_file("empty.sav"), "");
}

TEST_F(Storage, AutomaticDataSetSwitchesTheMonitor) {
  std::ofstream("quarn.cmd") << "PROBLEM,TEST,10\nSAVE,,AUTO1\nEXIT\n";
  std::ofstream("quarn.inp") << "\n";
  EXPECT_EQ(run("MODE,AUTO\n"), monitor_exit);
  close_unit(3);
  close_unit(4);
  data().crUnit = data().drUnit = 5;
  data().MODEE4 = interactive_mode;
  // The recovered data set reads its command file again, in automatic mode.
  EXPECT_EQ(run("RECOVER,AUTO1\n\n"), monitor_exit);
  EXPECT_EQ(data().MODEE4, automatic_mode);
  EXPECT_TRUE(shows(" === END OF RECOVERING\n Welcome to one-dimensional problem\n"));
  close_unit(3);
  close_unit(4);
  data().crUnit = data().drUnit = 5;
  data().MODEE4 = interactive_mode;
}

// A storage file of one data set whose counts lie: a dimension beyond every item, and a
// status vector that disagrees with the dimension.
TEST_F(Storage, DamagedFilesAreRefusedBeforeTheyAreStored) {
  std::ofstream("bad.sav") << " *** NEW DATA SET ***\n 01-Jan-2000 time 00:00:00\nBAD\n"
                              " BAD ~~~~~ NVAR:\n 500\n\n";
  data().xStart[0] = 5;
  EXPECT_EQ(run("RECOVER,F=bad.sav,BAD\n\n"), monitor_exit);
  EXPECT_TRUE(shows(" ERROR: WRONG NUMBER OF VARIABLES: 500!\n"));
  EXPECT_EQ(data().nVar(), 0);
  std::string status(" BAD ~~~~~ iStat:\n");
  for (int k = 1; k <= status_elements; ++k) status += (k == 35 ? " 300" : " 0") + std::string(k % 10 == 0 ? "\n" : "");
  std::ofstream("bad2.sav") << " *** NEW DATA SET ***\n 01-Jan-2000 time 00:00:00\nBAD\n"
                               " BAD ~~~~~ NVAR:\n 2\n\n BAD ~~~~~ crUnit:\n 5\n\n BAD ~~~~~ drUnit:\n 5\n\n"
                               " BAD ~~~~~ dwUnit:\n 6\n\n BAD ~~~~~ MODEE4:\n 0\n\n"
                            << status << "\n\n";
  EXPECT_EQ(run("RECOVER,F=bad2.sav,BAD\n\n"), monitor_exit);
  EXPECT_TRUE(shows(" ERROR: DAMAGED STATUS VECTOR IN THE DATA SET!\n")) << screen_;
  EXPECT_NE(data().nVar(), 300);
  // A starting point of three values for two variables.
  std::ofstream("bad3.sav") << " *** NEW DATA SET ***\n 01-Jan-2000 time 00:00:00\nBAD\n"
                               " BAD ~~~~~ NVAR:\n 2\n\n BAD ~~~~~ xStart:\n 1.0, 2.0\n 3.0\n\n";
  data().xStart.fill(0);
  EXPECT_EQ(run("SET,S,35,2\nRECOVER,X,F=bad3.sav,BAD\n"), monitor_exit);
  EXPECT_TRUE(shows(" ERROR: MORE VALUES IN THE BLOCK THAN ITS ITEM HOLDS: xStart\n")) << screen_;
  EXPECT_TRUE(shows(" COMMAND \"RECOVER,X,F=bad3.sav,BAD\" WAS FAILED TO EXECUTE\n"));
  EXPECT_EQ(data().xStart[0], 0);
}

}  // namespace
}  // namespace pelmo::quarn
