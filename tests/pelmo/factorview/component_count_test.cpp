// factorview's decomposition against numpy.linalg.svd, the orientation of the first vector, and
// the component count of sasmodels curve sets of 1 to 4 components under even and relative
// noise and written with few digits.
#include "component_count.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "subprocess.hpp"  // for run_process

namespace {

namespace fs = std::filesystem;
using pelmo::factorview::Decomposition;

// A table file (title line, then rows of numbers): its columns.
std::vector<std::vector<double>> table_columns(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::vector<std::vector<double>> columns;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    double value = 0.0;
    for (std::size_t k = 0; row >> value; ++k) {
      if (columns.size() <= k) columns.emplace_back();
      columns[k].push_back(value);
    }
  }
  return columns;
}

class ComponentCount : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::current_path() / "component_count";
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string python(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{std::string(PELMO_TEST_DATA_DIR) + "/" + script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const auto run = pelmo::testing::run_process("/usr/bin/python3", all);
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    return run.errors;
  }
  fs::path folder_;
};

// Singular values and |U| of random matrices, tall and wide, against numpy (signs of singular
// vectors are free, so |U| is compared).
TEST_F(ComponentCount, DecompositionMatchesNumpy) {
  struct Case {
    int rows, columns;
  };
  for (const Case shape : {Case{200, 12}, Case{30, 30}, Case{1001, 49}}) {
    std::mt19937 generator(static_cast<unsigned>(shape.rows * 100 + shape.columns));
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> matrix(static_cast<std::size_t>(shape.rows) * shape.columns);
    for (double& value : matrix) value = uniform(generator);
    const std::string input = (folder_ / "matrix.txt").string();
    const std::string output = (folder_ / "svd.txt").string();
    {
      std::ofstream out(input);
      out.precision(17);
      for (int i = 0; i < shape.rows; ++i) {
        for (int j = 0; j < shape.columns; ++j) out << matrix[j * shape.rows + i] << ' ';
        out << '\n';
      }
    }
    python("svd_truth.py", {input, output});
    const Decomposition result =
        pelmo::factorview::decompose_curves(matrix, shape.rows, shape.columns);
    std::ifstream truth(output);
    for (int j = 0; j < shape.columns; ++j) {
      double expected = 0.0;
      truth >> expected;
      EXPECT_NEAR(result.singular_values[j], expected, 1e-10 * expected)
          << shape.rows << "x" << shape.columns << " value " << j;
    }
    double largest_error = 0.0;
    for (int i = 0; i < shape.rows; ++i)
      for (int j = 0; j < shape.columns; ++j) {
        double expected = 0.0;
        truth >> expected;
        const double error = std::abs(std::abs(result.u[j * shape.rows + i]) - expected);
        largest_error = std::max(largest_error, error);
      }
    ASSERT_TRUE(truth) << output;
    // |U| elements are at most 1: the relative tolerance on the vectors' scale.
    EXPECT_LT(largest_error, 1e-10) << shape.rows << "x" << shape.columns;
  }
}

// A first vector whose largest magnitude is negative is negated with its right vector; the
// product U W V^T stays the same.
TEST_F(ComponentCount, FirstVectorTurnedToItsLargestPositive) {
  Decomposition decomposition;
  decomposition.rows = 3;
  decomposition.columns = 2;
  decomposition.u = {0.2, -0.9, 0.3, 0.5, 0.1, -0.8};
  decomposition.singular_values = {2.0, 1.0};
  decomposition.v = {0.6, -0.8, 0.8, 0.6};
  pelmo::factorview::orient_first_vector(decomposition);
  EXPECT_EQ(decomposition.u, (std::vector<double>{-0.2, 0.9, -0.3, 0.5, 0.1, -0.8}));
  EXPECT_EQ(decomposition.v, (std::vector<double>{-0.6, 0.8, 0.8, 0.6}));
  // Positive largest magnitude, and a tie of magnitudes, keep the signs.
  for (const std::vector<double>& first :
       {std::vector<double>{0.9, -0.2, 0.1}, std::vector<double>{-0.5, 0.5, 0.0}}) {
    decomposition.u = first;
    decomposition.u.insert(decomposition.u.end(), {0.5, 0.1, -0.8});
    decomposition.v = {0.6, -0.8, 0.8, 0.6};
    pelmo::factorview::orient_first_vector(decomposition);
    EXPECT_DOUBLE_EQ(decomposition.u[0], first[0]);
    EXPECT_DOUBLE_EQ(decomposition.v[0], 0.6);
  }
}

// sasmodels sets of 12 curves mixed from 1, 2 and 3 shapes with white noise of 1e-4 of the
// largest value: the count is the number of shapes. The runs test at 0.02 calls a pure-noise
// vector non-random about once in fifty: of the 90 sets of seeds 1-30, two (three shapes,
// seeds 11 and 24) gave 4, so the seeds are fixed.
TEST_F(ComponentCount, SasmodelsSetsGiveTheirNumberOfShapes) {
  const std::vector<std::string> seeds{"1", "2", "3"};
  std::vector<std::string> arguments{folder_.string()};
  arguments.insert(arguments.end(), seeds.begin(), seeds.end());
  python("curve_sets.py", arguments);
  for (int count = 1; count <= 3; ++count)
    for (const std::string& seed : seeds) {
      const auto columns =
          table_columns((folder_ / ("set" + std::to_string(count) + "_" + seed + ".dat")).string());
      ASSERT_EQ(columns.size(), 13u);
      std::vector<double> curves;
      for (std::size_t k = 1; k < columns.size(); ++k)
        curves.insert(curves.end(), columns[k].begin(), columns[k].end());
      Decomposition decomposition = pelmo::factorview::decompose_curves(curves, 200, 12);
      pelmo::factorview::orient_first_vector(decomposition);
      const auto tests = pelmo::factorview::test_vectors(decomposition);
      EXPECT_EQ(pelmo::factorview::component_count(tests), count) << "seed " << seed;
      // An even noise is found even (power near 0) and left as it is.
      const auto verdict = pelmo::factorview::count_components(curves, 200, 12, decomposition);
      EXPECT_EQ(verdict.count, count) << "seed " << seed;
      EXPECT_LT(verdict.even_noise.power, 0.2) << "seed " << seed;
    }
}

// Series of 8-12 curves mixed in random fractions from 2, 3 or 4 shapes, and 6 copies of one
// curve, falling by three to four decades: under a relative noise of 0.3 % and 1 % (the noise
// falls with the curves, and on the curves as read the near-zero tails of the noise vectors
// stand on one side of their means as long runs, so the runs tests alone count far too many),
// and free of noise but written with 3 to 6 digits (the third and fourth shapes stand 2 to 3
// times above the rounding's spectral norm). The count is the number of shapes on each. The
// runs test at 0.02 calls a noise vector non-random about once in fifty; of 160 noisy sets of
// seeds 11-30, one gave a component too many, so the seeds are fixed.
TEST_F(ComponentCount, MixturesUnderRelativeNoiseAndRounding) {
  python("mixture_sets.py", {folder_.string(), "noisy", "1", "2", "3"});
  python("mixture_sets.py", {folder_.string(), "rounded", "3", "4", "5", "6"});
  int sets = 0, counted_as_read = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".dat") continue;
    const int count = name[0] - '0';
    const auto columns = table_columns(entry.path().string());
    ASSERT_GE(columns.size(), 7u) << name;
    const int rows = static_cast<int>(columns[0].size());
    const int curves = static_cast<int>(columns.size()) - 1;
    std::vector<double> matrix;
    for (std::size_t k = 1; k < columns.size(); ++k)
      matrix.insert(matrix.end(), columns[k].begin(), columns[k].end());
    Decomposition decomposition = pelmo::factorview::decompose_curves(matrix, rows, curves);
    pelmo::factorview::orient_first_vector(decomposition);
    const auto verdict = pelmo::factorview::count_components(matrix, rows, curves, decomposition);
    EXPECT_EQ(verdict.count, count) << name;
    if (name.find("noise") != std::string::npos) {
      // A relative noise is found to grow with the values.
      EXPECT_GT(verdict.even_noise.power, 0.3) << name;
      counted_as_read += pelmo::factorview::component_count(
                             pelmo::factorview::test_vectors(decomposition)) == count;
    }
    ++sets;
  }
  EXPECT_EQ(sets, 4 * 6 + 4 * 4);
  // The runs tests on the noisy curves as read: right on at most a third of the 24.
  EXPECT_LE(counted_as_read, 8);
}

// Copies of smooth curves, exact or rounded to the 5 significant digits of the desk's list
// (E12.5): the vectors past the shapes hold only rounding (Weyl: their singular values stay
// within the half units of the last digits), whose signs come in long runs, yet they are no
// components; a second shape well above the rounding still counts.
TEST_F(ComponentCount, RoundingOfExactCopiesIsNoComponent) {
  constexpr int rows = 426;
  const auto guinier = [](double rg, int i) {
    const double s = 0.0135 + 0.0013 * i;
    return 0.0115 * std::exp(-s * s * rg * rg / 3.0) + 1e-4;
  };
  const auto five_digits = [](double value) {
    std::ostringstream text;
    text.precision(4);
    text << std::scientific << value;
    return std::stod(text.str());
  };
  struct Case {
    const char* name;
    std::vector<double> weights_of_second;  // one column per entry: shape 1 + weight * shape 2
    std::vector<double> scales;
    bool rounded;
    int count;
  };
  const Case cases[] = {
      {"exact copies", {0, 0, 0, 0}, {1, 2, 1, 1}, false, 1},
      {"copies to 5 digits", {0, 0, 0, 0}, {1, 2, 1, 1}, true, 1},
      {"two shapes to 5 digits", {0, 0.5, 1, 2}, {1, 2, 1, 1}, true, 2},
  };
  for (const Case& c : cases) {
    std::vector<double> curves;
    for (std::size_t k = 0; k < c.scales.size(); ++k)
      for (int i = 0; i < rows; ++i) {
        const double value =
            c.scales[k] * (guinier(14.0, i) + c.weights_of_second[k] * guinier(40.0, i));
        curves.push_back(c.rounded ? five_digits(value) : value);
      }
    const int columns = static_cast<int>(c.scales.size());
    Decomposition decomposition = pelmo::factorview::decompose_curves(curves, rows, columns);
    pelmo::factorview::orient_first_vector(decomposition);
    const auto tests = pelmo::factorview::test_vectors(decomposition);
    const double rounding =
        pelmo::factorview::rounding_level(curves, decomposition.singular_values, rows, columns);
    EXPECT_EQ(pelmo::factorview::component_count(tests, decomposition.singular_values, rounding),
              c.count)
        << c.name;
    // What the runs tests alone say of the rounding: non-random, a component too many.
    EXPECT_NE(pelmo::factorview::component_count(tests), c.count) << c.name;
  }
}

// Fewer than 20 rows: every test counts as random, so the count is 0; no column gives -1.
TEST_F(ComponentCount, ShortAndEmptySets) {
  std::vector<double> curves(10 * 3);
  for (std::size_t i = 0; i < curves.size(); ++i) curves[i] = std::sin(0.3 * i) + 2.0;
  const auto tests =
      pelmo::factorview::test_vectors(pelmo::factorview::decompose_curves(curves, 10, 3));
  EXPECT_EQ(pelmo::factorview::component_count(tests), 0);
  EXPECT_EQ(pelmo::factorview::component_count({}), -1);
  const auto short_set = pelmo::factorview::decompose_curves(curves, 10, 3);
  EXPECT_EQ(pelmo::factorview::count_components(curves, 10, 3, short_set).count, 0);
  const auto one_curve = pelmo::factorview::decompose_curves(curves, 30, 1);
  EXPECT_EQ(pelmo::factorview::count_components(curves, 30, 1, one_curve).even_noise.power, 0.0);
  // A table of the abscissa alone.
  const auto none = pelmo::factorview::decompose_curves({}, 30, 0);
  EXPECT_EQ(pelmo::factorview::count_components({}, 30, 0, none).count, -1);
}

}  // namespace
