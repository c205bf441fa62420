// ZerConc and SamBuf on a concentration series made from the measured lysozyme curve: the
// extrapolation and the multipliers, the separation against numpy's weighted least squares,
// the two-curve closed forms, the files and every refusal in its order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "concentration_series.hpp"
#include "console_capture.hpp"
#include "data_operations.hpp"
#include "slot_files.hpp"
#include "subprocess.hpp"
#include "text_files.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;

std::array<double, 3> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::array<double, 3> v{};
  in >> v[0] >> v[1] >> v[2];
  return v;
}

// The lysozyme curve at concentration c: I·(1 − 0.02·c) before point b, I from b on.
constexpr int series_break = 20;
void write_series_curve(const std::string& name, double c, int b = series_break) {
  const RowCurve lys = load_row_curve((fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat").string());
  std::ofstream out(name);
  char conc[32];
  std::snprintf(conc, sizeof conc, " c= %g mg/ml", c);
  out << "lysozyme series\n" << conc << "\n";
  for (int j = 0; j < lys.count; ++j) {
    const double f = j + 1 < b ? 1.0 - 0.02 * c : 1.0;
    char line[96];
    std::snprintf(line, sizeof line, "%.9e %.9e %.9e\n", lys.s[static_cast<std::size_t>(j)],
                  lys.intensity[static_cast<std::size_t>(j)] * f, lys.sigma[static_cast<std::size_t>(j)] * f);
    out << line;
  }
}

struct ConcentrationRun : ::testing::Test {
  DeskState state;
  fs::path start = fs::current_path();
  void SetUp() override {
    const fs::path own = start / ("series_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(own);
    fs::current_path(own);
    fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat", "lys.dat");
    for (int c : {2, 4, 8}) write_series_curve("c" + std::to_string(c) + ".dat", c);
  }
  void TearDown() override { fs::current_path(start); }
  void row(int r, const std::string& name) {
    SlotRow& slot = state.row(r);
    slot.file_name = name;
    slot.path = (fs::current_path() / name).string();
    slot.active = true;
    slot.conc = readconc(slot.path);
    slot.nbeg = series_break;
  }
  void three() {
    row(2, "c2.dat");
    row(5, "c4.dat");
    row(7, "c8.dat");
  }
  static std::vector<std::string> texts(const OperationOutcome& outcome) {
    std::vector<std::string> found;
    for (const DeskMessage& m : outcome.messages) found.push_back(m.caption + ": " + m.text);
    return found;
  }
};

TEST_F(ConcentrationRun, ZerconcOnTheLysozymeSeries) {
  three();
  EXPECT_EQ(state.row(5).conc, 4.0);
  const OperationOutcome outcome = zerconc(state);
  ASSERT_TRUE(outcome.messages.empty()) << texts(outcome)[0];
  EXPECT_TRUE(outcome.replot);
  // The curves agree from point b on: every factor onto the highest concentration is 1.
  for (int r : {2, 5, 7}) EXPECT_EQ(state.row(r).multiplier, 1.0) << r;
  const SlotRow& out = state.row(13);
  EXPECT_EQ(out.file_name, "ZeroC00.dat");
  EXPECT_EQ(out.nbeg, 1);
  EXPECT_EQ(out.nend, 430);
  EXPECT_EQ(out.npts, 430);
  const std::vector<std::string> lines = pelmo::testing::file_lines("ZeroC00.dat");
  EXPECT_EQ(lines[0].size(), 256u);
  EXPECT_EQ(lines[0].substr(0, 44), " Extrapolation to c=0 from: c2.dat c4.dat c8");
  const RowCurve lys = load_row_curve("lys.dat");
  // b rows of the low angles, the 411 rows of the range (point b twice), no tail.
  const int l1 = 2 * series_break / 3;
  const std::size_t first_data = 1 + 3;
  ASSERT_GE(lines.size(), first_data + 431);
  for (int j = 1; j <= l1; ++j) {
    const auto v = numbers_of(lines[first_data + static_cast<std::size_t>(j - 1)]);
    EXPECT_NEAR(v[1] / lys.intensity[static_cast<std::size_t>(j - 1)], 1.0, 5e-6) << j;
    EXPECT_EQ(lines[first_data + static_cast<std::size_t>(j - 1)].size(), 41u);
  }
  for (int i = 1; i <= 411; ++i) {
    const auto v = numbers_of(lines[first_data + series_break + static_cast<std::size_t>(i - 1)]);
    const auto at = static_cast<std::size_t>(series_break + i - 2);
    EXPECT_NEAR(v[0] / lys.s[at], 1.0, 5e-6) << i;
    EXPECT_NEAR(v[1] / lys.intensity[at], 1.0, 5e-6) << i;
  }
  EXPECT_EQ(lines[first_data + 431], std::string(11, '-') + state.row(2).path + std::string(19, '-'));
  EXPECT_EQ(lines[first_data + 432].size(), 256u);
}

TEST_F(ConcentrationRun, ZerconcOfTwoCurvesFollowsTheLineThroughThem) {
  row(1, "c2.dat");
  row(2, "c8.dat");
  std::string console;
  OperationOutcome outcome;
  console = pelmo::testing::console_text_of([&] { outcome = zerconc(state); });
  ASSERT_TRUE(outcome.messages.empty());
  // The complaint of the line fit once for every low-angle point.
  std::size_t complaints = 0;
  for (std::size_t at = console.find(" GAMMQ ---E- Bad arguments."); at != std::string::npos;
       at = console.find(" GAMMQ ---E- Bad arguments.", at + 1))
    ++complaints;
  EXPECT_EQ(complaints, static_cast<std::size_t>(series_break));
  const RowCurve c2 = load_row_curve("c2.dat"), c8 = load_row_curve("c8.dat");
  const std::vector<std::string> lines = pelmo::testing::file_lines("ZeroC00.dat");
  for (int j = 1; j <= 2 * series_break / 3; ++j) {
    const auto at = static_cast<std::size_t>(j - 1);
    const double want = (8 * c2.intensity[at] - 2 * c8.intensity[at]) / (8 - 2);
    EXPECT_NEAR(numbers_of(lines[3 + at])[1] / want, 1.0, 5e-6) << j;
  }
}

TEST_F(ConcentrationRun, ZerconcBlendsAndTail) {
  // b = 2: row 1 the extrapolation, row 2 the mean; a shorter range of the highest curve
  // leaves its tail after its own nEnd.
  row(1, "c2.dat");
  row(2, "c8.dat");
  for (int r : {1, 2}) state.row(r).nbeg = 2;
  state.row(1).nend = 100;
  state.row(2).nend = 100;
  const OperationOutcome outcome = zerconc(state);
  ASSERT_TRUE(outcome.messages.empty()) << texts(outcome)[0];
  const RowCurve c2 = load_row_curve("c2.dat"), c8 = load_row_curve("c8.dat");
  const double f = state.row(1).multiplier;
  EXPECT_EQ(state.row(2).multiplier, 1.0);
  const std::vector<std::string> lines = pelmo::testing::file_lines("ZeroC00.dat");
  const double mean = (c2.intensity[1] * f + c8.intensity[1]) / 2;
  EXPECT_NEAR(numbers_of(lines[3 + 1])[1] / mean, 1.0, 5e-6);
  // 2 + 99 rows, then the tail 101 to 430 of the highest concentration as read.
  ASSERT_EQ(lines.size(), 3u + 2 + 99 + 330 + 2 + 2 * 2);
  EXPECT_NEAR(numbers_of(lines[3 + 101])[1] / c8.intensity[100], 1.0, 5e-6);
  // The range's last row is the highest curve's own point.
  EXPECT_NEAR(numbers_of(lines[3 + 100])[1] / c8.intensity[99], 1.0, 5e-6);
  EXPECT_EQ(state.row(13).nend, 430);
}

TEST_F(ConcentrationRun, ZerconcShortRangesOfThreePoints) {
  // b = 3 gives L1 = 2: two extrapolated rows, then the blend at w = 1, the mean; n = 3 gives
  // L2 = 2: two merged rows, then the highest curve's own point.
  row(1, "c2.dat");
  row(2, "c8.dat");
  for (int r : {1, 2}) {
    state.row(r).nbeg = 3;
    state.row(r).nend = 5;
  }
  ASSERT_TRUE(zerconc(state).messages.empty());
  const RowCurve c2 = load_row_curve("c2.dat"), c8 = load_row_curve("c8.dat");
  const double f = state.row(1).multiplier;
  const std::vector<std::string> lines = pelmo::testing::file_lines("ZeroC00.dat");
  const auto value = [&lines](std::size_t data_row) { return numbers_of(lines[2 + data_row])[1]; };
  const auto extrapolated = [&](std::size_t at) {
    return (8 * f * c2.intensity[at] - 2 * c8.intensity[at]) / 6;
  };
  EXPECT_NEAR(value(1) / extrapolated(0), 1.0, 5e-6);
  EXPECT_NEAR(value(2) / extrapolated(1), 1.0, 5e-6);
  EXPECT_NEAR(value(3) / ((f * c2.intensity[2] + c8.intensity[2]) / 2), 1.0, 5e-6);
  // Range row 1 at point 3: the lowest concentration's weight 2, the highest's 0.
  EXPECT_NEAR(value(4) / (f * c2.intensity[2]), 1.0, 5e-6);
  EXPECT_NEAR(value(6) / c8.intensity[4], 1.0, 5e-6);
  EXPECT_NEAR(value(7) / c8.intensity[5], 1.0, 5e-6);  // the tail from point 6
  EXPECT_EQ(lines.size(), 3u + 3 + 3 + 425 + 2 * 3);
}

TEST_F(ConcentrationRun, ZerconcRefusalsInTheirOrder) {
  EXPECT_EQ(texts(zerconc(state)), std::vector<std::string>{"CURVEDESK: No active data"});
  row(1, "gone.dat");
  EXPECT_EQ(texts(zerconc(state)), std::vector<std::string>{" CURVEDESK : ZerConc: Error data reading"});
  row(1, "c2.dat");
  EXPECT_EQ(texts(zerconc(state)), std::vector<std::string>{"CURVEDESK: Not enough active data for extrapolating"});
  row(2, "c4.dat");
  state.row(2).nbeg = 500;  // beyond its file
  EXPECT_EQ(texts(zerconc(state)), std::vector<std::string>{" CURVEDESK : No data found"});
  state.row(2).nbeg = series_break;
  state.row(1).nend = 30;
  state.row(2).nbeg = 31;  // wholly above the first curve's range
  EXPECT_EQ(texts(zerconc(state)),
            std::vector<std::string>{"CURVEDESK:  Abscissae do not overlap in\t        the input files"});
  state.row(2).nbeg = series_break;
  state.row(1).nend = series_break + 1;  // two range points
  EXPECT_EQ(texts(zerconc(state)), std::vector<std::string>{"CURVEDESK: The program failed to find ns1 or ns2"});
  state.row(1).nend = 9999;
  state.row(2).nend = 200;  // fewer range points than the first curve's
  EXPECT_EQ(texts(zerconc(state)), std::vector<std::string>{" CURVEDESK : No data found"});
  state.row(2).nend = 9999;
  state.row(2).conc = 2.0;
  state.row(1).multiplier = 3.0;
  EXPECT_EQ(texts(zerconc(state)),
            std::vector<std::string>{"CURVEDESK: The data must have at least two(!)  different concentrations"});
  // The scaling onto the first curve came before the refusal.
  EXPECT_EQ(state.row(1).multiplier, 3.0);
  EXPECT_NEAR(state.row(2).multiplier, 3.0, 1e-12);
  EXPECT_FALSE(fs::exists("ZeroC00.dat"));
}

// The separation of the series equals numpy's weighted least squares point by point.
TEST_F(ConcentrationRun, SeparationAgainstNumpy) {
  std::vector<double> conc{2, 4, 8};
  std::vector<std::vector<double>> y, sigma;
  for (const char* name : {"c2.dat", "c4.dat", "c8.dat"}) {
    const RowCurve c = load_row_curve(name);
    y.push_back(c.intensity);
    sigma.push_back(c.sigma);
  }
  const SeparatedTerms terms = separate_terms(conc, y, sigma, 430);
  {
    std::ofstream got("terms.txt");
    got.precision(17);
    for (std::size_t i = 0; i < 430; ++i)
      got << terms.sample[i] << " " << terms.sample_sigma[i] << " " << terms.buffer[i] << " "
          << terms.buffer_sigma[i] << "\n";
  }
  const std::string script =
      "import numpy as np, sys\n"
      "c = np.array([2.0, 4.0, 8.0])\n"
      "phi = float(np.float32(0.00073)) * c\n"
      "a = np.column_stack([phi, 1 - phi])\n"
      "d = [np.loadtxt(n, skiprows=2) for n in ('c2.dat', 'c4.dat', 'c8.dat')]\n"
      "got = np.loadtxt('terms.txt')\n"
      "worst = 0\n"
      "for i in range(430):\n"
      "    y = np.array([x[i, 1] for x in d]); e = np.array([x[i, 2] for x in d])\n"
      "    aw = a / e[:, None]\n"
      "    cov = np.linalg.inv(aw.T @ aw)\n"
      "    coef = cov @ (aw.T @ (y / e))\n"
      "    want = [coef[0], np.sqrt(cov[0, 0]), coef[1], np.sqrt(cov[1, 1])]\n"
      "    worst = max(worst, max(abs(g - w) / abs(w) for g, w in zip(got[i], want)))\n"
      "sys.exit(0 if worst <= 1e-10 else 'rel %g' % worst)\n";
  const auto run = pelmo::testing::run_process("/usr/bin/python3", {"-c", script});
  EXPECT_EQ(run.exit_status, 0) << run.errors << run.output;
}

TEST(Separation, TwoCurvesGiveTheClosedForms) {
  const std::vector<double> conc{1.5, 6.0};
  const std::vector<std::vector<double>> y{{10.0, 3.0}, {12.5, 2.0}}, sigma{{0.1, 0.2}, {0.3, 0.05}};
  const SeparatedTerms t = separate_terms(conc, y, sigma, 2);
  for (std::size_t i = 0; i < 2; ++i) {
    const double y1 = y[0][i], y2 = y[1][i];
    const double b = (conc[1] * y1 - conc[0] * y2) / (conc[1] - conc[0]);
    EXPECT_NEAR(t.buffer[i] / b, 1.0, 1e-12);
    EXPECT_NEAR(sample_share_per_conc * t.sample[i] / ((y1 - y2) / (conc[0] - conc[1]) + sample_share_per_conc * b),
                1.0, 1e-10);
  }
  EXPECT_EQ(sample_share_per_conc, 7.300000288523734e-4);
  // Concentration 0: that curve is the buffer itself.
  const SeparatedTerms zero = separate_terms(std::vector<double>{0.0, 5.0}, y, sigma, 2);
  EXPECT_NEAR(zero.buffer[0] / 10.0, 1.0, 1e-12);
  EXPECT_NEAR(zero.buffer[1] / 3.0, 1.0, 1e-12);
}

TEST_F(ConcentrationRun, ZerconwFilesAndOutputRow) {
  three();
  state.row(2).file_name = "c2";  // completed to c2.dat
  const OperationOutcome outcome = zerconw(state);
  ASSERT_TRUE(outcome.messages.empty()) << texts(outcome)[0];
  EXPECT_EQ(state.row(2).file_name, "c2.dat");
  EXPECT_EQ(state.row(13).file_name, "Sample00.dat");
  EXPECT_EQ(state.row(13).nend, 411);
  ASSERT_TRUE(fs::exists("Buffer00.dat"));
  const std::vector<std::string> sample = pelmo::testing::file_lines("Sample00.dat"), buffer = pelmo::testing::file_lines("Buffer00.dat");
  EXPECT_EQ(sample[0], std::string(203, ' ') + "Extrapolation to zero sample and buffer concentration");
  EXPECT_EQ(buffer[0], sample[0]);
  EXPECT_EQ(sample[4], std::string(236, ' ') + "Confile   Sample/Err");
  EXPECT_EQ(buffer[4], std::string(236, ' ') + "Confile   Buffer/Err");
  // At point b: y = I at every concentration, so B = I and the sample term per Conc is I too.
  const RowCurve lys = load_row_curve("lys.dat");
  const auto first = static_cast<std::size_t>(series_break - 1);
  EXPECT_NEAR(numbers_of(buffer[5])[1] / lys.intensity[first], 1.0, 5e-6);
  EXPECT_NEAR(numbers_of(sample[5])[1] / (sample_share_per_conc * lys.intensity[first]), 1.0, 5e-6);
  // The separators stand right-aligned in the result file only; the headers in both.
  const std::string separator = std::string(10, '-') + state.row(2).path + std::string(20, '-');
  EXPECT_EQ(sample[5 + 411], std::string(256 - separator.size(), ' ') + separator);
  EXPECT_EQ(buffer[5 + 411].substr(0, 15), "lysozyme series");
  EXPECT_EQ(sample.size(), 5u + 411 + 3 * 3);
  EXPECT_EQ(buffer.size(), 5u + 411 + 3 * 2);
  // A user's name: the buffer file follows it.
  state.row(13).file_name = "mine";
  ASSERT_TRUE(zerconw(state).messages.empty());
  EXPECT_TRUE(fs::exists("mine.dat"));
  EXPECT_TRUE(fs::exists("Buffermine.dat"));
}

TEST_F(ConcentrationRun, ZerconwRefusalsInTheirOrder) {
  EXPECT_EQ(texts(zerconw(state)), std::vector<std::string>{"CURVEDESK: No active data"});
  row(1, "c2.dat");
  EXPECT_EQ(texts(zerconw(state)), std::vector<std::string>{"CURVEDESK: Not enough active data for extrapolation"});
  row(2, "gone.dat");
  EXPECT_EQ(texts(zerconw(state)), std::vector<std::string>{" CURVEDESK : ZerConw: Error data reading"});
  row(2, "c4.dat");
  state.row(2).nbeg = 431;
  EXPECT_EQ(texts(zerconw(state)), std::vector<std::string>{" CURVEDESK : No data found"});
  state.row(2).nbeg = series_break;
  state.row(1).nend = 300;  // fewer positions than the last curve's
  EXPECT_EQ(texts(zerconw(state)), std::vector<std::string>{" CURVEDESK : No data found"});
  state.row(1).nend = 9999;
  state.row(2).conc = 2.0;
  EXPECT_EQ(texts(zerconw(state)), std::vector<std::string>{"CURVEDESK: Concentrations must differ"});
  state.row(2).conc = 4.0;
  state.row(13).file_name = "no/such/folder/out.dat";
  EXPECT_EQ(texts(zerconw(state)), std::vector<std::string>{"CURVEDESK:  Error writing output file"});
  EXPECT_FALSE(fs::exists("Buffer00.dat"));
}

}  // namespace
}  // namespace pelmo::curvedesk
