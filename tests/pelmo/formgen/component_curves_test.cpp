// formgen's component steps: the type of a name, the unit factors, read_pdis on pdis result
// files (two-value rows, the first run, the failures), the order of curve and model with the
// lowered smax, the grid file, and the placement by copy or rebinning with its bin limit.
#include "component_curves.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"         // for console_text_of
#include "pdis_out_fixtures.hpp"       // for sphere_fixture, write_pdis_out, pdis_out_lines
#include "program_run_directory.hpp"    // for ProgramRunDirectory
#include "sys/failure.hpp"               // for Failure
#include "sasdata/curve_rebinning.hpp"  // for rebin
#include "sys/failure.hpp"             // for Failure
#include "sys/units.hpp"               // for ConsoleRedirect

namespace pelmo::formgen {
namespace {

namespace fs = std::filesystem;

// Each test in a folder of its own, removed after it; no program is run.
class ComponentCurves : public pelmo::testing::ProgramRunDirectory {
 protected:
  ComponentCurves() : ProgramRunDirectory("") {}
  void TearDown() override {
    ProgramRunDirectory::TearDown();
    fs::remove_all(dir_);
  }
};

void write_curve(const std::string& path, const std::vector<double>& s,
                 const std::vector<double>& intensity) {
  std::ofstream out(path);
  out << "a test curve\n";
  for (std::size_t i = 0; i < s.size(); ++i)
    out << s[i] << ' ' << intensity[i] << ' ' << 0.01 * intensity[i] << '\n';
}

TEST(ComponentType, LastThreeCharactersExactly) {
  const struct {
    const char* name;
    ComponentType type;
  } cases[] = {
      {"a.pdb", ComponentType::model},  {"dir/A.PDB  ", ComponentType::model},
      {"x.ent", ComponentType::model},  {"x.ENT", ComponentType::model},
      {"c.dat", ComponentType::curve},  {"c.INT", ComponentType::curve},
      {"c.txt", ComponentType::curve},  {"p.out", ComponentType::distance_distribution},
      {"p.OUT", ComponentType::distance_distribution},
      {"mixed.Pdb", ComponentType::none},  // no other mixture of cases
      {"c.csv", ComponentType::none},   {"", ComponentType::none},
  };
  for (const auto& c : cases) EXPECT_EQ(component_type(c.name), c.type) << c.name;
}

TEST(UnitFactor, CodesAndTheKeptFactor) {
  EXPECT_EQ(unit_factor(1, 7.0), 1.0);
  EXPECT_EQ(unit_factor(2, 7.0), 0.10000000149011612);  // the single-precision 0.1
  EXPECT_EQ(unit_factor(3, 7.0), 6.283185307179586);
  EXPECT_EQ(unit_factor(4, 7.0), 0.6283185307179586);
  EXPECT_EQ(unit_factor(5, 0.1), 0.1) << "an unknown code keeps the factor";
  EXPECT_EQ(unit_factor(0, 2.0), 2.0);
}

TEST_F(ComponentCurves, ReadPdisTakesIregAndTheTwoValueRows) {
  test::PdisOutFixture sphere = test::sphere_fixture(25.0, 60, 0.3);
  sphere.extrapolated = 3;
  test::write_pdis_out("sphere.out", sphere);
  // A second run appended: formgen takes the table of the first.
  test::PdisOutFixture other = test::sphere_fixture(40.0, 30, 0.2);
  test::write_pdis_out("sphere.out", other, true);
  std::vector<double> s, intensity;
  int n = 0, status = -7;
  double rg = 0;
  read_pdis(curve_unit, "sphere.out", s, intensity, n, rg, status);
  EXPECT_EQ(status, pdis_table_read);
  ASSERT_EQ(n, 60);
  EXPECT_NEAR(rg, sphere.rg, 0.05);  // E11.3 of the ALPHA line
  for (int i = 0; i < n; ++i) {
    // The rows hold E12.4 values.
    EXPECT_NEAR(s[i], sphere.s[i], 5e-5 * sphere.s[i]) << i;
    EXPECT_NEAR(intensity[i], sphere.intensity[i], 5e-4 * sphere.intensity[i]) << i;
  }
}

TEST_F(ComponentCurves, ReadPdisFailures) {
  std::vector<double> s, intensity;
  int n = 0, status = 0;
  double rg = 0;
  read_pdis(curve_unit, "missing.out", s, intensity, n, rg, status);
  EXPECT_EQ(status, pdis_read_failed);
  // The table as the last thing in the file: the read runs off its end.
  std::vector<std::string> lines = test::pdis_out_lines(test::sphere_fixture(25.0, 20));
  const auto table_end = std::find(lines.begin() + 30, lines.end(), std::string());
  {
    std::ofstream out("cut.out");
    for (auto it = lines.begin(); it != table_end; ++it) out << *it << '\n';
  }
  read_pdis(curve_unit, "cut.out", s, intensity, n, rg, status);
  EXPECT_EQ(status, pdis_read_failed);
  EXPECT_EQ(n, 20) << "the rows before the end are counted";
  // No "Rg :" line.
  {
    std::ofstream out("no_rg.out");
    for (const std::string& line : lines)
      if (line.find("Rg :") == std::string::npos) out << line << '\n';
  }
  read_pdis(curve_unit, "no_rg.out", s, intensity, n, rg, status);
  EXPECT_EQ(status, pdis_read_failed);
  EXPECT_EQ(n, 0);
}

TEST_F(ComponentCurves, ReadPdisOnUnitFiveReadsStandardInput) {
  std::ostringstream file;
  for (const std::string& line : test::pdis_out_lines(test::sphere_fixture(25.0, 12)))
    file << line << '\n';
  std::istringstream in(file.str());
  std::ostringstream out;
  std::vector<double> s, intensity;
  int n = 0, status = 1;
  double rg = 0;
  {
    ConsoleRedirect redirect(in, out);
    read_pdis(5, "not-a-file.out", s, intensity, n, rg, status);
  }
  EXPECT_EQ(status, pdis_table_read);
  EXPECT_EQ(n, 12);
}

TEST_F(ComponentCurves, CurveThenModelLowersSmaxAndTheModelGridWins) {
  fs::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb", "lysozyme.pdb");
  // A curve in 1/nm up to 3 nm⁻¹: smax becomes 0.3 1/Å (in single-precision 0.1 steps).
  std::vector<double> s, y;
  for (int i = 1; i <= 60; ++i) {
    s.push_back(0.05 * i);
    y.push_back(100.0 / (1 + s.back()));
  }
  write_curve("curve.dat", s, y);
  CurveSettings settings;
  settings.curve_unit_code = 2;
  settings.ns = 31;
  MasterGrid grid;
  std::vector<Component> components(2);
  components[0].name = "curve.dat";
  components[1].name = "lysozyme.pdb";
  make_component_curve(1, 2, components[0], settings, grid);
  const double nm = unit_factor(2, 1.0);
  EXPECT_EQ(settings.smax, 3.0 * nm);
  ASSERT_EQ(grid.s.size(), 60u);
  EXPECT_EQ(grid.s.back(), 3.0 * nm) << "the curve's axis until a model comes";
  const std::string screen = testing::console_text_of(
      [&] { make_component_curve(2, 2, components[1], settings, grid); });
  EXPECT_NE(screen.find(" Calculating component            2  from            2"),
            std::string::npos);
  EXPECT_TRUE(grid.set_by_model);
  ASSERT_EQ(grid.s.size(), 31u);
  EXPECT_DOUBLE_EQ(grid.s.back(), 3.0 * nm);
  // A later curve moves neither the grid nor (above it) smax.
  Component later;
  later.name = "curve.dat";
  make_component_curve(3, 3, later, settings, grid);
  EXPECT_EQ(grid.s.size(), 31u);
  place_on_master_grid(components, grid);
  EXPECT_EQ(components[1].on_grid, components[1].intensity) << "the model is copied";
  ASSERT_EQ(components[0].on_grid.size(), 31u);
  EXPECT_GT(components[0].on_grid[30], 0.0);
}

TEST_F(ComponentCurves, GridFileUnknownTypeAndPlacement) {
  std::vector<double> s, y;
  for (int i = 1; i <= 50; ++i) {
    s.push_back(0.01 * i);
    y.push_back(10.0 - 0.1 * i);
  }
  write_curve("a.dat", s, y);
  std::vector<double> grid_s;
  for (int i = 1; i <= 10; ++i) grid_s.push_back(0.4 * i);  // 1/nm
  write_curve("grid.dat", grid_s, std::vector<double>(10, 1.0));
  CurveSettings settings;
  MasterGrid grid;
  std::vector<Component> components(3);
  components[0].name = "a.dat";
  components[1].name = "a.csv";  // no type: stays empty
  components[2].name = "missing.dat";
  for (int k = 0; k < 2; ++k) make_component_curve(k + 1, 3, components[k], settings, grid);
  EXPECT_TRUE(components[1].s.empty());
  // A curve file that cannot be read stops the run: a result without it would be no result.
  EXPECT_THROW(make_component_curve(3, 3, components[2], settings, grid), Failure);
  EXPECT_TRUE(components[2].s.empty());
  settings.curve_unit_code = 2;
  read_grid_file("grid.dat", settings, grid);
  ASSERT_EQ(grid.s.size(), 10u);
  EXPECT_EQ(grid.s[9], 4.0 * unit_factor(2, 1.0));
  place_on_master_grid(components, grid);
  std::vector<double> expected(10), errors(10);
  const std::vector<double> zero(50, 0.0);
  rebin(50, components[0].s, components[0].intensity, zero, 10, grid.s, expected, errors,
        RebinRule::master_grid);
  EXPECT_EQ(components[0].on_grid, expected);
  EXPECT_EQ(components[1].on_grid, std::vector<double>(10, 0.0));
  EXPECT_EQ(components[2].on_grid, std::vector<double>(10, 0.0));
}

TEST_F(ComponentCurves, MasterGridPastTheBinTableStops) {
  MasterGrid grid;
  for (int i = 0; i < 201; ++i) grid.s.push_back(0.001 * i);
  std::vector<Component> components(1);
  for (int i = 0; i < 100; ++i) {
    components[0].s.push_back(0.03 * i);  // to 2.97 1/Å, far past the 2048 bins
    components[0].intensity.push_back(1.0);
  }
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    EXPECT_THROW(place_on_master_grid(components, grid), Failure);
  }
  EXPECT_EQ(out.str(),
            "  Error -- The master grid with its extension needs more than 2048 bins\n");
}

}  // namespace
}  // namespace pelmo::formgen
