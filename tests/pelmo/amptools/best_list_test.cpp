// The best-solution list (start values, order, ties, the last entry, which entries hold a
// placement), the grouping of its placements by RMSD, and the plot data of one solution.
#include "best_list.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "solution_plot.hpp"

namespace pelmo::amptools {
namespace {

TEST(BestList, StartValuesOrderTiesAndTheLastEntry) {
  BestList<int> list(4, 1e30);
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(list.value(j), j * 1e30);
    EXPECT_FALSE(list.filled(j));
  }
  struct Step {
    double value;
    int id;
    int position;  // 0: not entered
  };
  const Step steps[] = {{5.0, 1, 1}, {3.0, 2, 1}, {5.0, 3, 2},   // before the equal 5.0
                        {4.0, 4, 2}, {9.0, 5, 0},                // the list is full of real values
                        {4.5, 6, 3}, {5.0000001, 7, 0}};
  for (const Step& s : steps) EXPECT_EQ(list.enter(s.value, s.id), s.position) << s.id;
  const int ids[] = {2, 4, 6, 3};
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(list[j].solution, ids[j - 1]);
    EXPECT_TRUE(list.filled(j));
  }
  EXPECT_EQ(list.filled_count(), 4);
  // A value equal to the last one does not enter.
  EXPECT_FALSE(list.admits(5.0));
}

TEST(BestList, PartlyFilledListKeepsItsStartValues) {
  BestList<int> list(20, 99);
  list.enter(1.5, 7);
  EXPECT_EQ(list.filled_count(), 1);
  EXPECT_TRUE(list.filled(1));
  EXPECT_FALSE(list.filled(2));
  EXPECT_EQ(list.value(2), 99);  // the start values moved down by one
  EXPECT_EQ(list.value(20), 99 * 19);
}

// Placements of two atoms shifted along x by the entry's value.
TEST(SolutionGroups, ThresholdIsExclusiveAndUnfilledEntriesDrop) {
  const double shift[] = {0.0, 0.1, 1.0, 1.0 + 1e-9, 3.0, 0.0};
  const std::vector<bool> filled = {true, true, true, true, true, false};
  auto place = [&](int j, std::vector<double>& xyz) {
    xyz = {shift[j - 1], 0, 0, shift[j - 1] + 1, 2, 0};
  };
  // t = 1 Å: S = N·d² must exceed N·t².
  const SolutionGroups g = group_solutions(filled, 2, 2 * 1.0 * 1.0, place);
  EXPECT_EQ(g.kept_entries(), (std::vector<int>{1, 4, 5}));
  EXPECT_FALSE(g.kept[2]);  // exactly t from entry 1
  EXPECT_FALSE(g.kept[5]);  // never filled
  EXPECT_NEAR(g.between(4, 1), 1.0 + 1e-9, 1e-12);
  EXPECT_NEAR(g.between(5, 1), 3.0, 1e-12);
  EXPECT_NEAR(g.between(5, 4), 2.0 - 1e-9, 1e-12);
}

TEST(SolutionPlot, TitleLogarithmsAndRanges) {
  const std::vector<double> s = {0.01, 0.02, 0.03}, data = {100, -10, 0}, fit = {90, 9, 1e-40};
  const SolutionPlotData p = solution_plot_data(s, data, fit, 1.234, 0.5, 14.1, 13.95);
  EXPECT_EQ(p.title.size(), 78u);
  EXPECT_EQ(p.title.substr(0, 67),
            " RFAC = .123E+01 RATIO = .500E+00 RGEXP =   14.100 RGTHE =   13.950");
  EXPECT_EQ(p.data, (std::vector<double>{2, 1, -35}));
  EXPECT_NEAR(p.model[0], std::log10(90.0), 1e-12);
  EXPECT_EQ(p.model[2], -35);
  EXPECT_EQ(p.s_min, 0.01);
  EXPECT_EQ(p.s_max, 0.03);
  EXPECT_EQ(p.y_min, -35);
  EXPECT_NEAR(p.y_max, 1.01 * 2, 1e-12);
  // Drawn with the tests' PELMO_PLOT_TERMINAL=none: the plot's files are written and removed.
  plot_solution(p);
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().rfind("plgnu", 0), std::string::npos);
  }
}

}  // namespace
}  // namespace pelmo::amptools
