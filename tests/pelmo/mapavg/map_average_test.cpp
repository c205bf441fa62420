// The averaging's parts: the list read from modelalign.log, atoms and excluded volumes read
// from the models, the packing radius of the batch formula and the largest component kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bead_lattice.hpp"
#include "console_capture.hpp"  // for console_text_of
#include "map_average.hpp"
#include "map_filter.hpp"
#include "sys/failure.hpp"
#include "text_files.hpp"  // for count_of

namespace pelmo::mapavg {
namespace {

void write_text(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
}

std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

TEST(MapAverage, ListNamesFromColumnsOneTo39) {
  write_text("avg_list.log", padded("m1.pdb", 39) + " !! Reference file\n" +
                                 padded("m2r.pdb", 39) + " !! NSD =   0.500\n" + "  \n" +
                                 "m3r.pdb\n");
  EXPECT_EQ(read_list_names("avg_list.log"), (std::vector<std::string>{"m1.pdb", "m2r.pdb"}))
      << "the comment from column 40 is no part of a name; a blank line ends the list";
  EXPECT_THROW(read_list_names("no-such-list.log"), Failure);
}

TEST(MapAverage, AtomsAndExcludedVolumesOfTheModels) {
  const std::string caption = padded(" Total excluded DAM volume", 57) + ": ";  // value at 60
  write_text("avg_a.pdb",
             caption + "1415.13\n"
             "ATOM      1  CA  ASP A   1       1.000   2.000   3.000  1.00 20.00\n"
             "ATOM      2  CB  ASP A   1       4.000   5.000   6.000  1.00 20.00\n"
             "ATOM      3  CA  ASP A   1       x.000   5.000   6.000  1.00 20.00\n");
  write_text("avg_b.pdb",
             padded("REMARK 265  Total excluded volume", 44) + "  1000.00\n"
             "HETATM    1  CA  ASP A   1      -1.000  -2.000  -3.500  1.00 20.00\n");
  ModelAtoms atoms;
  const std::string text = testing::console_text_of(
      [&] { atoms = read_model_atoms({"avg_a.pdb", "avg_b.pdb"}, true, 100); });
  EXPECT_EQ(atoms.xyz, (std::vector<double>{1, 2, 3, -1, -2, -3.5}));
  EXPECT_EQ(atoms.excluded_count, 2);
  EXPECT_DOUBLE_EQ(atoms.excluded_sum, 2415.13);
  EXPECT_NE(text.find(" Reading file  avg_b.pdb\n"), std::string::npos);
  atoms = read_model_atoms({"avg_a.pdb", "avg_b.pdb"}, false, 100);
  EXPECT_EQ(atoms.xyz.size(), 9u) << "every atom without the CA filter";
  std::string warning =
      testing::console_text_of([&] { atoms = read_model_atoms({"avg_a.pdb", "avg_b.pdb"}, false, 1); });
  EXPECT_EQ(atoms.xyz.size(), 3u);
  EXPECT_NE(warning.find(" Warning: total # atoms exceeds maximum"), std::string::npos);

  // A full table: modelavg warns again at every later model; the clustering program's
  // averaging ends the list there (the later models are not even read).
  const std::vector<std::string> three = {"avg_a.pdb", "avg_b.pdb", "avg_b.pdb"};
  warning = testing::console_text_of([&] { atoms = read_model_atoms(three, false, 1); });
  EXPECT_EQ(testing::count_of(warning, " Warning: total # atoms exceeds maximum"), 3);
  EXPECT_EQ(testing::count_of(warning, " Reading file  avg_b.pdb"), 2);
  warning = testing::console_text_of(
      [&] { atoms = read_model_atoms(three, false, 1, FullTable::end_list); });
  EXPECT_EQ(atoms.xyz.size(), 3u);
  EXPECT_EQ(testing::count_of(warning, " Warning: total # atoms exceeds maximum"), 1);
  EXPECT_EQ(testing::count_of(warning, " Reading file  avg_b.pdb"), 0) << warning;
}

// The settings of one cluster's averaging and filtering: the caller's files, no question, the
// larger tables, the names in 78-character fields; a map without a radius is left unfiltered.
TEST(MapAverage, TheClusteringProgramsSettings) {
  const AverageSettings average = cluster_average_settings("modelalignm1.log", "m1-avr.pdb");
  EXPECT_EQ(average.list_file, "modelalignm1.log");
  EXPECT_EQ(average.map_file, "m1-avr.pdb");
  EXPECT_FALSE(average.interactive);
  EXPECT_EQ(average.atom_capacity, 150000u);
  EXPECT_EQ(average.knot_capacity, 150000);
  EXPECT_EQ(average.full_table, FullTable::end_list);
  std::string text;
  try {
    mapaverage(cluster_average_settings("absent.log", "x-avr.pdb"));
  } catch (const Failure& failure) {
    text = failure.what();
  }
  EXPECT_EQ(text, " --E- Fatal error: nonexistent file " + padded("absent.log", 78));

  write_text("avg_noradius.pdb",
             "ATOM      1  CA  ASP    1       0.000   0.000   0.000  1.00 20.00 1 2 201\n"
             "ATOM      2  CA  ASP    1       2.000   0.000   0.000  1.00 20.00 1 2 201\n");
  std::remove("avg_core.pdb");
  bool written = true;
  text = testing::console_text_of([&] {
    written = mapfilter(cluster_filter_settings("avg_noradius.pdb", "avg_core.pdb"));
  });
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::ifstream("avg_core.pdb").good());
  EXPECT_EQ(text.find("Atomic radius"), std::string::npos) << "never asked";
}

TEST(MapAverage, PackingRadiusOfTheBatchFormula) {
  for (double volume : {64.0, 1.0e4, 3.7e5, 2.0e6}) {
    // Batch: c = (3.533239736640076e-5 V)^(1/3), to the nearest 0.25 Å.
    const double c = std::pow(3.533239736640076e-5 * volume, 0.3333333432674408);
    EXPECT_DOUBLE_EQ(packing_radius(volume, 5000), std::trunc(4 * c + 0.5) * 0.25) << volume;
  }
  EXPECT_DOUBLE_EQ(packing_radius(64.0, 5000), 0.25);
  EXPECT_DOUBLE_EQ(packing_radius(40.0, 5000), 0.0) << "too small a box gives no radius";
}

TEST(MapAverage, LargestComponentKept) {
  // Two runs of touching beads along x in one layer: 5 beads and 3 beads, then 3 and 3.
  const double r = 1.0;
  std::vector<double> xyz;
  for (int i = 0; i < 5; ++i) xyz.insert(xyz.end(), {2.0 * i, 0, 0});
  for (int i = 0; i < 3; ++i) xyz.insert(xyz.end(), {2.0 * i, 20, 0});
  std::vector<double> occupancy = {1, 1, 1, 1, 1, 3, 3, 3};
  keep_largest_component(xyz, r, occupancy);
  EXPECT_EQ(occupancy, (std::vector<double>{1, 1, 1, 1, 1, 0, 0, 0}));
  occupancy = {0, 0, 2, 2, 2, 3, 3, 3};
  keep_largest_component(xyz, r, occupancy);
  EXPECT_EQ(occupancy, (std::vector<double>{0, 0, 2, 2, 2, 0, 0, 0})) << "equal: the first";
}

}  // namespace
}  // namespace pelmo::mapavg
