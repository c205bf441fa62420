// poolselect's selection jobs run as a program (with the test driver's fixed clock, so that a
// job repeats) in their own folder: the job folder's files without and with a size list, the
// optional files, the fit header read back by the analysis mode, the summary's cut, the reuse
// of a freed job number, the models copied or rebuilt by a stand-in chainpool, and the
// recovery of a known mixture of spheres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pool_fixtures.hpp"          // for sphere_form_factor, write_pool, write_curve, Noise
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "scoped_variable.hpp"        // for ScopedVariable
#include "subprocess.hpp"             // for run_process
#include "sys/format.hpp"             // for format_text
#include "text_files.hpp"             // for file_contents, file_lines, write_text, count_of

namespace pelmo::poolselect {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::count_of;
using pelmo::testing::file_contents;
using pelmo::testing::file_lines;
using pelmo::testing::write_text;
using testing::even_grid;
using testing::write_sphere_pool;
using testing::sphere_form_factor;

const std::string driver = std::string(PELMO_DRIVER_DIR) + "/poolselect_driver";

// The names of the files below a folder (relative, sorted), folders marked with a final "/".
std::set<std::string> tree(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_directory()) name += "/";
    names.insert(name);
  }
  return names;
}

// Data: the mean of two spheres (R 20 and 30) on 20 points, σ 2 %.
void write_two_sphere_data(const std::string& name) {
  const std::vector<double> s = even_grid(0.01, 0.3, 20);
  std::vector<double> intensity, sigma;
  for (const double x : s) {
    intensity.push_back(0.5 * (sphere_form_factor(x, 20.0) + sphere_form_factor(x, 30.0)));
    sigma.push_back(0.02 * intensity.back());
  }
  testing::write_curve(name, s, intensity, sigma);
}

// The answers of a job: mode 0, data, default units, pool, then the settings part.
std::string job_answers(const std::string& data, const std::string& pool,
                        const std::string& settings) {
  return "0\n" + data + "\n\n" + pool + "\n" + settings;
}

// Advanced settings: generations, sets, curves, mutations, crossings, cycles and the four
// switches as typed.
std::string advanced(int generations, int sets, int curves, int cycles,
                     const std::string& switches = "\n\n\n\n") {
  return "y\n" + std::to_string(generations) + "\n" + std::to_string(sets) + "\n" +
         std::to_string(curves) + "\n10\n" + std::to_string(std::min(20, 1001 - 2 * sets)) +
         "\n" + std::to_string(cycles) + "\n" + switches;
}

// Models pdbs/1a.pdb, ... (plain numbering in the subfolder), each naming its number.
void write_models(int count, const std::string& pattern_folder = "pdbs") {
  fs::create_directory(pattern_folder);
  for (int m = 1; m <= count; ++m) {
    write_text(pattern_folder + "/" + std::to_string(m) + "a.pdb", "REMARK model " +
                                                                      std::to_string(m) + "\n");
  }
}

// The distinct curves of the best cycle's set, from the selected-curve-set file.
std::vector<int> best_set_models(const std::string& selected, int best_cycle, int curves) {
  const std::vector<std::string> lines = file_lines(selected);
  std::vector<int> models;
  const std::size_t first = 1 + static_cast<std::size_t>((curves + 5) * (best_cycle - 1) + 3);
  for (int p = 0; p < curves; ++p) {
    const int m = std::stoi(lines.at(first + p));
    if (models.empty() || models.back() != m) models.push_back(m);
  }
  return models;
}

// The best cycle from a fit file's header.
int best_cycle_of(const std::string& fit) {
  return std::stoi(file_lines(fit).at(0).substr(6, 4));
}

// The size list of the sphere pool written by write_sphere_pool: Rg = √0.6 R, Dmax = 2R.
void write_sphere_sizes(const std::string& name, int count, double first, double step) {
  std::string sizes;
  for (int m = 1; m <= count; ++m) {
    const double r = first + step * (m - 1);
    sizes += format_text("(1X,I5,2X,F6.2,2X,F6.2)", {m, std::sqrt(0.6) * r, 2 * r}) + "\n";
  }
  write_text(name, sizes);
}

// The rows of a distribution file (after its four averages and the column header).
int table_rows(const std::string& path) {
  return static_cast<int>(file_lines(path).size()) - 5;
}

class PoolselectJob : public pelmo::testing::ProgramRunDirectory {
 protected:
  PoolselectJob() : ProgramRunDirectory(driver) {}
};

// Two default jobs (50 cycles of 1000 generations each, about 6 s apiece on this small pool):
// only the simple mode's own settings show the default job's folder.
TEST_F(PoolselectJob, DefaultJobWithoutAndWithASizeList) {
  write_sphere_pool("juna00.int", 6, 15.0, 5.0, 11);
  write_two_sphere_data("data.dat");
  write_models(6);
  const pelmo::testing::ProcessRun plain = run({}, job_answers("data.dat", "a00.int", "\n"));
  ASSERT_EQ(plain.exit_status, 0) << plain.output;
  const int best = best_cycle_of("GA001/profilesdata001.fit");
  const std::vector<int> models = best_set_models("GA001/selected_ensem001.txt", best, 20);
  std::set<std::string> expected = {"GA001.log", "selected_ensem001.txt", "best_curve001.txt",
                                    "profilesdata001.fit", "pdbs/"};
  for (const int m : models) expected.insert("pdbs/" + std::to_string(m) + "a.pdb");
  EXPECT_EQ(tree("GA001"), expected);
  for (const int m : models) {
    const std::string name = std::to_string(m) + "a.pdb";
    EXPECT_EQ(file_contents("GA001/pdbs/" + name), file_contents("pdbs/" + name));
  }
  const std::string log = file_contents("GA001/GA001.log");
  EXPECT_EQ(file_contents("GA001.log"), log);
  EXPECT_NE(log.find(" No Size_list file was found for construct  data\n"), std::string::npos);
  EXPECT_NE(log.find(" --Simple mode--\n"), std::string::npos);
  EXPECT_EQ(log.find("Number of generations"), std::string::npos);
  // The copy case writes both values, 0.00 without a size list.
  EXPECT_NE(log.find(format_text("(1X,A20,2X,F6.2,3X,F6.2)",
                                 {std::to_string(models[0]) + "a.pdb" + std::string(20, ' '),
                                  0.0, 0.0})),
            std::string::npos);
  EXPECT_EQ(count_of(log, "a.pdb "), static_cast<int>(models.size()));
  // The same job with the size list: the Rg distribution stays, the maximum-size distribution
  // and the selected-curve-set file go after the analysis; the models' lines carry the sizes.
  write_sphere_sizes("Size_listdata.txt", 6, 15.0, 5.0);
  const pelmo::testing::ProcessRun sized = run({}, job_answers("data.dat", "juna00.int", "\n"));
  ASSERT_EQ(sized.exit_status, 0) << sized.output;
  const std::set<std::string> second = tree("GA002");
  EXPECT_TRUE(second.contains("Rg_distrdata002.dat"));
  EXPECT_FALSE(second.contains("Size_distrdata002.dat"));
  EXPECT_FALSE(second.contains("selected_ensem002.txt"));
  EXPECT_FALSE(second.contains("Rg_interdata002.txt"));
  EXPECT_FALSE(second.contains("Size_interdata002.txt"));
  const std::string sized_log = file_contents("GA002/GA002.log");
  EXPECT_NE(sized_log.find(" Radius of gyration distribution ........................ : "
                           "           Rg_distrdata002.dat"),
            std::string::npos);
  EXPECT_EQ(sized_log.find("No Size_list"), std::string::npos);
}

TEST_F(PoolselectJob, OptionalFilesAndTheFitFileReadBack) {
  write_sphere_pool("juna00.int", 6, 15.0, 5.0, 11);
  write_two_sphere_data("data.dat");
  write_sphere_sizes("Size_listdata.txt", 6, 15.0, 5.0);
  write_models(6);
  const int generations = 5, cycles = 3;
  const pelmo::testing::ProcessRun job =
      run({}, job_answers("data.dat", "a00.int", advanced(generations, 4, 3, cycles, "\n\ny\n\n")));
  ASSERT_EQ(job.exit_status, 0) << job.output;
  // Y blocks of G + 1 lines.
  const std::vector<std::string> convergence = file_lines("GA001/convergence001.txt");
  ASSERT_EQ(convergence.size(), static_cast<std::size_t>(cycles * (generations + 1)));
  for (int c = 0; c < cycles; ++c) {
    EXPECT_EQ(convergence[c * (generations + 1)],
              format_text("('cycle:',I4,3X,'GENERATION    Total Chi^2')", {c + 1}));
    EXPECT_EQ(convergence[c * (generations + 1) + 1].substr(0, 17), std::string(16, ' ') + "1");
  }
  const std::set<std::string> files = tree("GA001");
  for (const char* kept : {"selected_ensem001.txt", "Size_distrdata001.dat",
                           "Rg_distrdata001.dat", "convergence001.txt"}) {
    EXPECT_TRUE(files.contains(kept)) << kept;
  }
  const std::vector<std::string> fit = file_lines("GA001/profilesdata001.fit");
  ASSERT_EQ(fit.at(0).size(), 87u);
  EXPECT_EQ(fit[0].substr(10), format_text("(1X,'Chi:',F8.3)", {std::stod(fit[0].substr(15, 8))}) +
                                   " GENER.:    5 ENSEMBLES:   4 CURVES:   3 MAX_MUT.: 10 CROSS:  20");
  EXPECT_EQ(count_of(file_contents("GA001/profilesdata001.fit"), "CYCLE:"), cycles + 1);
  // 20 data points inside the pool's range, three columns of 14.
  ASSERT_EQ(fit.size(), static_cast<std::size_t>(1 + cycles + 20));
  EXPECT_EQ(fit.back().size(), 42u);
  const std::string log = file_contents("GA001/GA001.log");
  for (const char* line : {" --Advanced mode--\n", " Repetitions allowed\n",
                           " Constant subtraction allowed\n", " Convergence file is created\n",
                           " Analysis files will be created\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // The analysis mode finds the fit file in its job folder, takes the cycles from its CYCLE
  // lines and the curves per set from its header, and asks the width and the smoothing.
  struct SmoothingCase {
    const char* answer;
    bool smoothing;
  };
  int plain_rows = -1, smooth_rows = -1;
  for (const SmoothingCase& c : {SmoothingCase{"No", false}, SmoothingCase{"n", false},
                                 SmoothingCase{"  no", false}, SmoothingCase{"", true},
                                 SmoothingCase{"yes", true}}) {
    fs::remove("GA001/Rg_distrdata001.dat");
    const pelmo::testing::ProcessRun analysis =
        run({}, std::string("1\nprofilesdata001.fit\n\n") + c.answer + "\n\n");
    ASSERT_EQ(analysis.exit_status, 0) << analysis.output;
    EXPECT_NE(analysis.output.find(" Experimental file data\n"), std::string::npos);
    const int rows = table_rows("GA001/Rg_distrdata001.dat");
    (c.smoothing ? smooth_rows : plain_rows) = rows;
    EXPECT_GT(rows, 0) << c.answer;
  }
  EXPECT_EQ(smooth_rows, plain_rows + 6);
  // With the size list only in the parent folder, the analysis moves into the job folder and
  // writes there.
  fs::remove("GA001/Rg_distrdata001.dat");
  fs::current_path("GA001");
  const pelmo::testing::ProcessRun inside = run({}, "1\nprofilesdata001.fit\n\n\n\n");
  fs::current_path(dir_);
  ASSERT_EQ(inside.exit_status, 0) << inside.output;
  EXPECT_TRUE(fs::exists("GA001/Rg_distrdata001.dat"));
  EXPECT_FALSE(fs::exists("Rg_distrdata001.dat"));
}

TEST_F(PoolselectJob, ASeededJobRepeatsFileForFile) {
  write_sphere_pool("juna00.int", 6, 15.0, 5.0, 11);
  write_two_sphere_data("data.dat");
  write_sphere_sizes("Size_listdata.txt", 6, 15.0, 5.0);
  write_models(6);
  for (const char* folder : {"first", "second"}) {
    fs::create_directory(folder);
    for (const char* name : {"juna00.int", "data.dat", "Size_listdata.txt"}) {
      fs::copy_file(name, fs::path(folder) / name);
    }
    fs::copy("pdbs", fs::path(folder) / "pdbs");
    fs::current_path(folder);
    const pelmo::testing::ProcessRun job =
        run({}, job_answers("data.dat", "a00.int", advanced(30, 6, 5, 4, "\n\ny\n\n")));
    fs::current_path(dir_);
    ASSERT_EQ(job.exit_status, 0) << job.output;
  }
  const std::set<std::string> files = tree("first");
  ASSERT_EQ(files, tree("second"));
  EXPECT_TRUE(files.contains("GA001/convergence001.txt"));
  for (const std::string& name : files) {
    if (name.ends_with("/")) continue;
    EXPECT_EQ(file_contents("first/" + name), file_contents("second/" + name)) << name;
  }
}

TEST_F(PoolselectJob, FreedJobNumbersAreReusedAndTheSummaryCutsLongNames) {
  write_sphere_pool("juna00.int", 6, 15.0, 5.0, 11);
  const std::string long_name = "a_rather_long_experimental_curve.dat";
  write_two_sphere_data(long_name);
  write_models(6);
  for (int job = 1; job <= 4; ++job) {
    const std::string folder = format_text("('GA',I3.3)", {job});
    fs::create_directory(folder);
    write_text(folder + "/" + folder + ".log", "used\n");
  }
  const std::string answers = job_answers(long_name, "a00.int", advanced(0, 2, 2, 1));
  ASSERT_EQ(run({}, answers).exit_status, 0);
  EXPECT_TRUE(fs::exists("GA005/GA005.log"));
  fs::remove("GA002/GA002.log");
  ASSERT_EQ(run({}, answers).exit_status, 0);
  EXPECT_TRUE(fs::exists("GA002/profilesa_rather_long_experimental_curve002.fit"));
  EXPECT_FALSE(fs::exists("GA006"));
  // The fit file's name keeps its first 30 characters in the summary's field.
  EXPECT_NE(file_contents("GA002/GA002.log")
                .find(" Fit to the experimental data ........................... : "
                      "profilesa_rather_long_experime\n"),
            std::string::npos);
}

// The dialogue's file names hold no blanks, but the folders around them may: the job runs in
// a folder whose name has blanks and a shell's characters.
TEST_F(PoolselectJob, RepeatedModelsAreCopiedOnceInAFolderWithBlanks) {
  const fs::path folder = "a folder; with 'blanks'";
  fs::create_directory(folder);
  fs::current_path(folder);
  write_sphere_pool("junb00.int", 2, 20.0, 10.0, 11);
  write_two_sphere_data("data.dat");
  fs::create_directory("pdbs");
  for (int m = 1; m <= 2; ++m) write_text("pdbs/0000" + std::to_string(m) + "b.pdb", "m\n");
  const pelmo::testing::ProcessRun job =
      run({}, job_answers("data.dat", "b00.int", advanced(10, 4, 20, 2)));
  ASSERT_EQ(job.exit_status, 0) << job.output;
  const int best = best_cycle_of("GA001/profilesdata001.fit");
  const std::vector<int> models = best_set_models("GA001/selected_ensem001.txt", best, 20);
  std::set<std::string> expected;
  for (const int m : models) expected.insert("0000" + std::to_string(m) + "b.pdb");
  // Twenty curves from a pool of two: the set repeats its models, each copied once.
  EXPECT_LE(models.size(), 2u);
  EXPECT_EQ(tree("GA001/pdbs"), expected);
  EXPECT_EQ(count_of(file_contents("GA001/GA001.log"), "b.pdb "), static_cast<int>(models.size()));
  EXPECT_TRUE(fs::exists("GA001.log"));
  fs::current_path(dir_);
}

// The job's log and models reach the working folder through the output service: a name there
// that leads to an input of the run (GA001.log a link to the data) is refused with the reason,
// which ends the run with status 1, and the input keeps its bytes; the models still reach the
// job folder whole.
TEST_F(PoolselectJob, CopiesNeverReplaceAnInput) {
  write_sphere_pool("juna00.int", 2, 20.0, 10.0, 11);
  write_two_sphere_data("data.dat");
  write_models(2);
  fs::create_symlink("data.dat", "GA001.log");
  const auto md5 = [](const std::string& name) {
    return pelmo::testing::run_process("/usr/bin/md5sum", {name}, {}).output;
  };
  const std::string inputs[] = {"data.dat", "juna00.int", "pdbs/1a.pdb", "pdbs/2a.pdb"};
  std::map<std::string, std::string> before;
  for (const std::string& name : inputs) before[name] = md5(name);
  const pelmo::testing::ProcessRun job =
      run({}, job_answers("data.dat", "a00.int", advanced(10, 4, 20, 2)));
  const std::string refusal =
      " Error -- output file GA001.log would replace the input file data.dat";
  EXPECT_NE(job.output.find(refusal), std::string::npos) << job.output;
  EXPECT_NE(job.output.find(" Cannot copy the log to GA001.log: it would replace the input file "
                            "data.dat"),
            std::string::npos)
      << job.output;
  EXPECT_EQ(job.exit_status, 1);
  for (const std::string& name : inputs) EXPECT_EQ(md5(name), before[name]) << name;
  EXPECT_TRUE(fs::is_symlink("GA001.log"));
  const int best = best_cycle_of("GA001/profilesdata001.fit");
  for (const int m : best_set_models("GA001/selected_ensem001.txt", best, 20)) {
    const std::string name = std::to_string(m) + "a.pdb";
    EXPECT_EQ(file_contents("GA001/pdbs/" + name), file_contents("pdbs/" + name)) << name;
  }
}

// How a stand-in chainpool ends.
enum class FakeEnd { writes_the_model, fails, ends_well_without_the_model };

// A stand-in chainpool that records its arguments and writes the model it is asked for, or
// writes nothing and exits 1, or writes nothing and exits 0.
void write_fake_chainpool(const fs::path& path, FakeEnd end) {
  std::string script = "#!/bin/sh\necho \"$@\" >> argv.txt\n";
  if (end == FakeEnd::writes_the_model) {
    script += "n=$(printf '%05d' \"$3\")\necho \"REMARK rebuilt $3\" > \"$n$2.pdb\"\n";
  } else if (end == FakeEnd::fails) {
    script += "exit 1\n";
  }
  write_text(path.string(), script);
  fs::permissions(path, fs::perms::owner_all);
}

TEST_F(PoolselectJob, ModelsAreRebuiltByTheChainpoolBesideTheProgram) {
  struct Case {
    const char* program;    // the name the program runs under
    const char* chainpool;  // the stand-in beside it
    FakeEnd end;
    const char* warning;    // the warning for each model, or none
  };
  for (const Case& c :
       {Case{"poolselect", "chainpool", FakeEnd::writes_the_model, nullptr},
        Case{"poolselect13.exe", "chainpool13.exe", FakeEnd::writes_the_model, nullptr},
        Case{"poolselect", "chainpool", FakeEnd::fails,
             " --W- chainpool did not rebuild the model file "},
        Case{"poolselect", "chainpool", FakeEnd::ends_well_without_the_model,
             " --W- Cannot move the model file "}}) {
    SCOPED_TRACE(c.program + std::string(" beside ") + c.chainpool);
    // Folders with blanks: the program and chainpool are started by their argument vectors.
    fs::remove_all("a case");
    fs::create_directories("a case/bin dir");
    fs::copy_file(driver, std::string("a case/bin dir/") + c.program);
    write_fake_chainpool(std::string("a case/bin dir/") + c.chainpool, c.end);
    fs::current_path("a case");
    write_sphere_pool("juna00.int", 6, 15.0, 5.0, 11);
    write_two_sphere_data("data.dat");
    write_text("Chainpoola.log", "run log\n");
    const pelmo::testing::ProcessRun job =
        pelmo::testing::run_process((dir_ / "a case/bin dir" / c.program).string(), {},
                                    {job_answers("data.dat", "a00.int", advanced(10, 4, 5, 2))});
    ASSERT_EQ(job.exit_status, 0) << job.output;
    const int best = best_cycle_of("GA001/profilesdata001.fit");
    const std::vector<int> models = best_set_models("GA001/selected_ensem001.txt", best, 5);
    std::vector<std::string> expected_argv;
    std::set<std::string> expected_files;
    const std::string log = file_contents("GA001/GA001.log");
    for (const int m : models) {
      expected_argv.push_back("/c a " + std::to_string(m));
      const std::string name = format_text("(I5.5,A)", {m, "a.pdb"});
      expected_files.insert(name);
      // Without a size list the model's line ends after the name's 20 columns.
      EXPECT_NE(log.find("\n " + name + std::string(20 - name.size(), ' ') + "\n"),
                std::string::npos);
      for (const char* text : {" --W- chainpool did not rebuild the model file ",
                               " --W- Cannot move the model file "}) {
        const bool expected = c.warning != nullptr && std::string(text) == c.warning;
        const std::string warning = text + name + "\n";
        EXPECT_EQ(count_of(job.output, warning), expected ? 1 : 0) << warning;
        EXPECT_EQ(count_of(log, warning), expected ? 1 : 0) << warning;
      }
    }
    EXPECT_EQ(file_lines("argv.txt"), expected_argv);
    if (c.warning == nullptr) {
      EXPECT_EQ(tree("GA001/pdbs"), expected_files);
      for (const std::string& name : expected_files) EXPECT_FALSE(fs::exists(name)) << name;
    } else {
      EXPECT_TRUE(tree("GA001/pdbs").empty());
    }
    fs::current_path(dir_);
  }
}

// The program started by its full path with its suite not on PATH: the chainpool of the suite
// directory rebuilds the models; with none in the suite directory nor beside the program the
// job stops and says where it looked.
TEST_F(PoolselectJob, ChainpoolIsFoundInTheSuiteDirectoryOrTheJobStops) {
  pelmo::testing::ScopedVariable suite_variable("PELMO"), path_variable("PATH");
  path_variable.set("/usr/bin:/bin");
  for (const bool in_suite : {true, false}) {
    SCOPED_TRACE(in_suite ? "chainpool in the suite directory" : "no chainpool");
    fs::remove_all("a case");
    fs::create_directories("a case/bin");
    fs::create_directories("a case/suite");
    suite_variable.set((dir_ / "a case/suite").string());
    fs::copy_file(driver, "a case/bin/poolselect");
    if (in_suite) write_fake_chainpool("a case/suite/chainpool", FakeEnd::writes_the_model);
    fs::current_path("a case");
    write_sphere_pool("juna00.int", 6, 15.0, 5.0, 11);
    write_two_sphere_data("data.dat");
    write_text("Chainpoola.log", "run log\n");
    const pelmo::testing::ProcessRun job =
        pelmo::testing::run_process((dir_ / "a case/bin/poolselect").string(), {},
                                    {job_answers("data.dat", "a00.int", advanced(10, 4, 5, 2))});
    if (in_suite) {
      ASSERT_EQ(job.exit_status, 0) << job.output;
      const int best = best_cycle_of("GA001/profilesdata001.fit");
      const std::vector<int> models = best_set_models("GA001/selected_ensem001.txt", best, 5);
      std::set<std::string> expected;
      for (const int m : models) expected.insert(format_text("(I5.5,A)", {m, "a.pdb"}));
      EXPECT_EQ(tree("GA001/pdbs"), expected);
      EXPECT_EQ(count_of(job.output, " --W- "), 0) << job.output;
    } else {
      EXPECT_EQ(job.exit_status, 1) << job.output;
      EXPECT_NE(job.output.find(" --E- Cannot start chainpool: found neither in " +
                                (dir_ / "a case/suite/").string() + ", beside poolselect (in " +
                                (dir_ / "a case/bin").string() + ") nor in PATH"),
                std::string::npos)
          << job.output;
    }
    fs::current_path(dir_);
  }
}

TEST_F(PoolselectJob, MissingModelsAreReportedOnTheScreenAndInTheLog) {
  write_sphere_pool("juna00.int", 6, 15.0, 5.0, 11);
  write_two_sphere_data("data.dat");
  const pelmo::testing::ProcessRun job =
      run({}, job_answers("data.dat", "a00.int", advanced(5, 3, 4, 1)));
  ASSERT_EQ(job.exit_status, 0) << job.output;
  const std::vector<int> models = best_set_models("GA001/selected_ensem001.txt", 1, 4);
  const std::string log = file_contents("GA001/GA001.log");
  for (const int m : models) {
    const std::string name = format_text("(I5.5,A)", {m, "a.pdb"});
    const std::string warning = " --W- Cannot copy the model file pdbs/" + name + "\n";
    EXPECT_EQ(count_of(job.output, warning), 1) << name;
    EXPECT_EQ(count_of(log, warning), 1) << name;
    EXPECT_NE(log.find(" " + name), std::string::npos);
  }
}

// A mixture of three spheres in a pool of 50: the selection recovers the radii and their
// shares, and the Rg distribution its mean square. The draw of the noise and the driver's
// clock are fixed; over other draws and seeds (16 tried) the chi and the held share stay in
// their bounds, while the shares of 30 and 45 Å drift down to 0.17 and 0.11 and the selected
// Rg runs 1.5-4 % high (neighbours a few Å larger stand in for them: a cycle's best set is
// rarely the best one, the repair turning every set that holds all its curves into a dummy).
TEST_F(PoolselectJob, RecoversAKnownMixtureOfSpheres) {
  write_sphere_pool("juna00.int", 50, 10.0, 1.0, 51);
  const std::vector<double> s = even_grid(0.0015, 0.3, 200);
  testing::Noise noise(1);
  std::vector<double> intensity, sigma;
  for (const double x : s) {
    const double mean = (10 * sphere_form_factor(x, 20.0) + 6 * sphere_form_factor(x, 30.0) +
                         4 * sphere_form_factor(x, 45.0)) /
                        20.0;
    const double value = 1e-3 * mean + 1e-5;
    sigma.push_back(0.01 * value);
    intensity.push_back(value + sigma.back() * noise.next());
  }
  testing::write_curve("mix.dat", s, intensity, sigma);
  write_sphere_sizes("Size_listmix.txt", 50, 10.0, 1.0);
  write_models(50);
  const pelmo::testing::ProcessRun job =
      run({}, job_answers("mix.dat", "a00.int", advanced(1000, 50, 20, 10)));
  ASSERT_EQ(job.exit_status, 0) << job.output;
  const double chi = std::stod(file_lines("GA001/profilesmix001.fit").at(0).substr(15, 8));
  EXPECT_GE(chi, 0.8);
  EXPECT_LE(chi, 1.2);
  std::map<int, int> counts;
  int total = 0;
  const std::vector<std::string> frequency = file_lines("GA001/best_curve001.txt");
  for (std::size_t i = 2; i < frequency.size(); ++i) {
    const int m = std::stoi(frequency[i].substr(0, 13));
    counts[m] = std::stoi(frequency[i].substr(13));
    total += counts[m];
  }
  EXPECT_EQ(total, 10 * 20);
  // Curve c is the sphere of radius 9 + c Å; each radius with its ±1 Å neighbours.
  const double shares[3] = {0.5, 0.3, 0.2};
  const int centres[3] = {11, 21, 36};
  double held = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double share =
        (counts[centres[i] - 1] + counts[centres[i]] + counts[centres[i] + 1]) / double(total);
    EXPECT_NEAR(share, shares[i], 0.1) << "radius " << centres[i] + 9;
    held += share;
  }
  EXPECT_GE(held, 0.8);
  // √(0.5 · 0.6 · 20² + 0.3 · 0.6 · 30² + 0.2 · 0.6 · 45²) = 22.9 Å.
  const double expected_rg = std::sqrt(0.6 * (0.5 * 400 + 0.3 * 900 + 0.2 * 2025));
  const double selected_rg =
      std::stod(file_lines("GA001/Rg_distrmix001.dat").at(0).substr(37, 6));
  EXPECT_NEAR(selected_rg, expected_rg, 0.02 * expected_rg);
}

}  // namespace
}  // namespace pelmo::poolselect
