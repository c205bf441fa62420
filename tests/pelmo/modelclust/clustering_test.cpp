// Average-linkage clustering against the worked three-model example, tie order, the edge
// cases of the cut, and merge distances against a direct average linkage over random matrices.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "clustering.hpp"
#include "sasdata/multipole_tables.hpp"  // for indxpr
#include "sys/failure.hpp"

namespace pelmo::modelclust {
namespace {

std::string read_file(const std::string& name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ClusteringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("modelclust_clustering_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

TEST_F(ClusteringTest, ThreeModelExampleMergesLogsAndCutsAtStepTwo) {
  // d(2,1) = 1, d(3,1) = 4, d(3,2) = 6.
  const std::vector<double> d{1, 4, 6};
  const ClusterTree tree = build_cluster_tree(3, d);
  ASSERT_EQ(tree.steps.size(), 3u);
  EXPECT_DOUBLE_EQ(tree.steps[1].merge_distance, 1.0);
  EXPECT_EQ(tree.steps[1].members[1], (std::vector<int>{2, 1}));
  EXPECT_DOUBLE_EQ(tree.steps[2].merge_distance, 5.0);  // (6 + 4) / 2
  EXPECT_EQ(tree.steps[2].members[2], (std::vector<int>{3, 2, 1}));
  EXPECT_NEAR(tree.steps[2].new_average, 11.0 / 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(tree.spread_min, 1.0);
  EXPECT_NEAR(tree.spread_max, 11.0 / 3.0, 1e-12);
  EXPECT_NEAR(tree.targets[1], 3.0, 1e-12);
  EXPECT_NEAR(tree.targets[2], 3.0, 1e-12);
  EXPECT_EQ(tree.best_cut, 2);  // the earlier of two equal targets

  const std::vector<Cluster> clusters = clustmerge(100, 3, d);
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(clusters[0], (std::vector<int>{2, 1}));
  EXPECT_EQ(clusters[1], (std::vector<int>{3}));

  const std::string log = read_file(clustering_log);
  // The slot lines of step 2 and step 3 in (F9.4, A, 100I3).
  EXPECT_NE(log.find("   1.0000:  2  1\n   0.0000:  3\n"), std::string::npos) << log;
  EXPECT_NE(log.find("   3.6667:  3  2  1\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" Distance: Cluster members\n"), std::string::npos);
  EXPECT_NE(log.find("#, Target: "), std::string::npos);
  EXPECT_NE(log.find("Best-Cut step"), std::string::npos);
  EXPECT_LT(log.find("Step number"), log.find("#, Target: "));
}

TEST_F(ClusteringTest, EdgeCasesOfTheCut) {
  struct Case {
    int n;
    std::vector<double> d;
    std::vector<Cluster> expected;
    const char* why;
  };
  const std::vector<Case> cases = {
      {2, {0.7}, {{2, 1}}, "two models: one merge, equal spreads, one cluster"},
      {4, {1, 1, 1, 1, 1, 1}, {{4, 3, 2, 1}}, "all distances equal: one cluster"},
      // Ties: d(2,1) = d(3,1) = d(3,2) = 1 first merges (2, 1), the lowest higher slot.
      {3, {1, 1, 1}, {{3, 2, 1}}, "equal distances merge 2 with 1 first, then 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clustmerge(100, c.n, c.d), c.expected) << c.why;
  }
  const ClusterTree tie = build_cluster_tree(3, std::vector<double>{1, 1, 1});
  EXPECT_EQ(tie.steps[1].members[1], (std::vector<int>{2, 1}));
}

TEST_F(ClusteringTest, FailuresStopTheRun) {
  EXPECT_THROW(clustmerge(99, 3, std::vector<double>{1, 4, 6}), Failure);
  EXPECT_THROW(clustmerge(100, 1, std::vector<double>{}), Failure);
  EXPECT_THROW(clustmerge(100, 0, std::vector<double>{}), Failure);
}

// Merge distances of the tree equal the mean over all cross pairs of the two merged clusters,
// taken from the original matrix.
TEST_F(ClusteringTest, MergeDistancesEqualDirectAverageLinkage) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> uniform(0.1, 3.0);
  for (int n : {3, 5, 12, 30}) {
    std::vector<double> d(n * (n - 1) / 2);
    for (double& v : d) v = uniform(random);
    const auto at = [&](int i, int j) { return i > j ? d[indxpr(i, j) - 1] : d[indxpr(j, i) - 1]; };
    const ClusterTree tree = build_cluster_tree(n, d);
    for (int s = 2; s <= n; ++s) {
      const MergeStep& before = tree.steps[s - 2];
      const MergeStep& after = tree.steps[s - 1];
      // The slot that was emptied and the one that grew.
      int gone = -1, grown = -1;
      for (int k = 0; k < n; ++k) {
        if (before.sizes[k] > 0 && after.sizes[k] == 0) gone = k;
        if (after.sizes[k] > before.sizes[k] && before.sizes[k] > 0) grown = k;
      }
      ASSERT_GE(gone, 0);
      ASSERT_GE(grown, 0);
      double sum = 0;
      for (int a : before.members[grown])
        for (int b : before.members[gone]) sum += at(a, b);
      const double direct = sum / (before.members[grown].size() * before.members[gone].size());
      EXPECT_NEAR(after.merge_distance, direct, 1e-12) << "n " << n << " step " << s;
      // The closest pair by direct linkage over all occupied slots is the one merged.
      double best = 1e300;
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < k; ++l) {
          if (before.sizes[k] == 0 || before.sizes[l] == 0) continue;
          double cross = 0;
          for (int a : before.members[k])
            for (int b : before.members[l]) cross += at(a, b);
          best = std::min(best, cross / (before.members[k].size() * before.members[l].size()));
        }
      EXPECT_NEAR(after.merge_distance, best, 1e-12);
      // The within-cluster average is the mean of all member pairs.
      double within = 0;
      const std::vector<int>& m = after.members[grown];
      for (std::size_t i = 0; i < m.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) within += at(m[i], m[j]);
      EXPECT_NEAR(after.averages[grown], within / (m.size() * (m.size() - 1) / 2.0), 1e-12);
    }
  }
}

}  // namespace
}  // namespace pelmo::modelclust
