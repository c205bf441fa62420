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

// A pool of spheres of radius first, first + step, ... on n points to s = 0.3, as a00.int
// (read as juna00.int).
void write_sphere_pool(const std::string& name, int count, double first, double step, int n) {
  const std::vector<double> s = even_grid(0.0, 0.3, n);
  std::vector<std::vector<double>> curves;
  for (int c = 0; c < count; ++c) {
    std::vector<double> curve;
    for (const double x : s) curve.push_back(sphere_form_factor(x, first + step * c));
    curves.push_back(curve);
  }
  testing::write_pool(name, s, curves);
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

class PoolselectJob : public pelmo::testing::ProgramRunDirectory {
 protected:
  PoolselectJob() : ProgramRunDirectory(driver) {}
};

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
  std::string sizes;
  for (int m = 1; m <= 6; ++m) {
    const double r = 15.0 + 5.0 * (m - 1);
    sizes += format_text("(1X,I5,2X,F6.2,2X,F6.2)", {m, std::sqrt(0.6) * r, 2 * r}) + "\n";
  }
  write_text("Size_listdata.txt", sizes);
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

}  // namespace
}  // namespace pelmo::poolselect
