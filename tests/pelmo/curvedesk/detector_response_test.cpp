// The detector tool's core: the summation over sets and frames, the five
// models fitted back from frames written of known curves (the polynomials against
// numpy.polyfit), and the response file read back through kalread.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "detector_response.hpp"
#include "kalep_set_files.hpp"
#include "sasdata/legacy_frames.hpp"
#include "subprocess.hpp"
#include "sys/fixed_text.hpp"
#include "text_files.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::file_contents;
using pelmo::testing::file_lines;

std::vector<double> sampled(DetectorModel model, const std::array<double, 4>& p) {
  std::vector<double> values(response_channels);
  for (int c = 1; c <= response_channels; ++c) values[static_cast<std::size_t>(c - 1)] = model_value(model, p, c);
  return values;
}

// A set of two frames (the curve and its errors) under the header name given.
void write_curve_set(std::string name, const std::vector<double>& values, const std::vector<double>& errors) {
  kalwrite(3, static_cast<int>(values.size()), values, errors, errors, "test set", "second", name, 2);
}

DetectorSettings one_set(std::string_view header) {
  DetectorSettings s;
  s.input_files[0] = header;
  s.nend = {1, 1, 1};
  s.nfirst_text = "1";
  s.nlast_text = "1024";
  return s;
}

struct DetectorFiles : ::testing::Test {
  void TearDown() override {
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
      if (entry.path().extension() == ".det" || entry.path().extension() == ".sax" ||
          entry.path().filename().string().rfind("res0", 0) == 0)
        fs::remove(entry.path());
  }
};

TEST_F(DetectorFiles, SumsOverSetsAndFrames) {
  // Three frames each: kalread gives frame k for k = 1..3 and the last one again after.
  const std::vector<double> one(1024, 1.0), two(1024, 2.0), four(1024, 4.0);
  std::string name = "a01000.det";
  kalwrite(3, 1024, one, two, four, "a", "b", name, 3);
  name = "b01000.det";
  kalwrite(3, 1024, two, two, two, "a", "b", name, 3);
  DetectorSettings s;
  s.input_files = {"a01000.det", "", "b01000.det"};
  s.nstart = {1, 1, 1};
  s.nend = {4, 1, 2};
  s.nfirst = 101;
  s.nlast = 110;
  DetectorWork work;
  SumReport report = sum_detector_frames(s, work);
  ASSERT_EQ(work.y.size(), 10u);
  EXPECT_EQ(work.x.front(), 101.0);
  EXPECT_EQ(work.y[0], 1.0 + 2.0 + 4.0 + 4.0);  // file 3 ignored while file 2 is blank
  s.input_files[1] = "b01000.det";
  s.nstart[1] = 3;
  s.nend[1] = 2;  // file 2 gives nothing, file 3 is still read
  report = sum_detector_frames(s, work);
  EXPECT_EQ(work.y[9], 11.0 + 2.0 + 2.0);
  EXPECT_TRUE(report.unreadable.empty());
  s.input_files[0] = "missing.det";
  report = sum_detector_frames(s, work);
  EXPECT_EQ(report.unreadable, std::vector<std::string>{"Cannot read header file missing.det"});
  // A header whose data file is gone is left out too (kalread would ask for it on the console).
  fs::remove("a01001.det");
  s.input_files[0] = "a01000.det";
  report = sum_detector_frames(s, work);
  EXPECT_EQ(report.unreadable, std::vector<std::string>{"Cannot read header file a01000.det"});
  s.nlast = 99;
  EXPECT_EQ(sum_detector_frames(s, work).refusal, channel_range_text);
  s.nfirst = 1;
  s.nlast = 3001;
  EXPECT_EQ(sum_detector_frames(s, work).refusal, channel_range_text);
  s = DetectorSettings{};
  EXPECT_TRUE(sum_detector_frames(s, work).no_input);
  EXPECT_EQ(work.y, std::vector<double>(1024, 0.0));
}

TEST_F(DetectorFiles, ModelsFittedBackToTheirParameters) {
  const struct {
    DetectorModel model;
    std::array<double, 4> truth;
  } cases[] = {
      {DetectorModel::lorentzian, {480.0, 0.004, 1.0, 1000.0}},
      {DetectorModel::parabola, {-0.001, 1.0, 100.0, 0.0}},
      {DetectorModel::exponent, {0.002, 500.0, 100.0, 0.0}},
      {DetectorModel::line, {0.5, 100.0, 0.0, 0.0}},
      {DetectorModel::constant, {250.0, 0.0, 0.0, 0.0}},
  };
  for (const auto& c : cases) {
    const std::vector<double> values = sampled(c.model, c.truth);
    write_curve_set("f01000.det", values, std::vector<double>(1024, 1.0));
    const DetectorSettings s = one_set("f01000.det");
    DetectorWork& work = detector_work();
    sum_detector_frames(s, work);
    fit_detector_sum(c.model, s, work);
    std::array<double, 4> got = work.parameters, want = c.truth;
    if (c.model == DetectorModel::lorentzian) {
      // Only X1, |X2/X3| and X4/X3² are fixed by the curve: compare those.
      got = {got[0], std::abs(got[1] / got[2]), 1.0, got[3] / (got[2] * got[2])};
      want = {want[0], want[1] / want[2], 1.0, want[3] / (want[2] * want[2])};
    }
    for (int k = 0; k < model_parameters(c.model); ++k)
      EXPECT_NEAR(got[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)],
                  1e-6 * std::abs(want[static_cast<std::size_t>(k)]))
          << static_cast<int>(c.model) << " parameter " << k + 1;
    for (std::size_t j = 0; j < values.size(); j += 97) EXPECT_NEAR(work.f[j], values[j], 1e-5 * std::abs(values[j]));
  }
}

// numpy.polyfit on the same single-precision sums: the parabola, the line and the constant.
TEST_F(DetectorFiles, PolynomialsEqualNumpyPolyfit) {
  const std::array<double, 4> truth = {-0.0013, 1.37, 91.5, 0.0};
  std::vector<double> values = sampled(DetectorModel::parabola, truth);
  for (std::size_t j = 0; j < values.size(); ++j) values[j] += (j % 7) * 0.3 - 0.9;  // not on the curve
  write_curve_set("p01000.det", values, std::vector<double>(1024, 1.0));
  const DetectorSettings s = one_set("p01000.det");
  DetectorWork& work = detector_work();
  sum_detector_frames(s, work);
  {
    std::ofstream sums("sums.txt");
    sums.precision(17);
    for (std::size_t j = 0; j < work.y.size(); ++j) sums << work.x[j] << " " << work.y[j] << "\n";
  }
  const pelmo::testing::ProcessRun numpy = pelmo::testing::run_process(
      "/usr/bin/python3", {"-c",
                           "import numpy\n"
                           "d=numpy.loadtxt('sums.txt')\n"
                           "for k in (2,1,0):\n"
                           "  print(' '.join(repr(float(v)) for v in numpy.polyfit(d[:,0],d[:,1],k)))\n"});
  fs::remove("sums.txt");
  ASSERT_EQ(numpy.exit_status, 0) << numpy.errors;
  std::istringstream lines(numpy.output);
  const DetectorModel models[] = {DetectorModel::parabola, DetectorModel::line, DetectorModel::constant};
  for (DetectorModel model : models) {
    std::string line;
    std::getline(lines, line);
    std::istringstream words(line);
    fit_detector_sum(model, s, work);
    for (int k = 0; k < model_parameters(model); ++k) {
      double want = 0;
      words >> want;
      EXPECT_NEAR(work.parameters[static_cast<std::size_t>(k)], want, 1e-9 * std::abs(want))
          << static_cast<int>(model) << " parameter " << k + 1;
    }
  }
}

TEST_F(DetectorFiles, ResponseFileReadBack) {
  const std::array<double, 4> truth = {0.0, 0.0, 0.0, 0.0};
  std::vector<double> values(1024), errors(1024);
  for (int c = 1; c <= 1024; ++c) {
    values[static_cast<std::size_t>(c - 1)] = 1000.0 + 10.0 * std::sin(0.1 * c);
    errors[static_cast<std::size_t>(c - 1)] = std::sqrt(values[static_cast<std::size_t>(c - 1)]);
  }
  (void)truth;
  write_curve_set("d01000.det", values, errors);
  // A seventh line in the input header for line 2 of the response header.
  {
    std::ofstream header("d01000.det", std::ios::app);
    header << "fifth\nsixth\nthe seventh line of the input header, longer than what stays\n";
  }
  DetectorSettings s = one_set("d01000.det");
  s.nfirst = 101;
  s.nlast = 200;
  s.nfirst_text = "101";
  s.nlast_text = "200";
  DetectorWork& work = detector_work();
  work = DetectorWork{};
  EXPECT_EQ(save_detector_response(s, work, "/data"), "No fit to save");
  EXPECT_FALSE(fs::exists("m01000.det"));
  sum_detector_frames(s, work);
  fit_detector_sum(DetectorModel::lorentzian, s, work);
  const std::string message = save_detector_response(s, work, "/data");
  EXPECT_EQ(message, "The detector response file m01000.det was made using fit with Lorentc curve");
  EXPECT_EQ(fs::file_size("m01001.det"), 8192u);
  const std::vector<std::string> header = file_lines("m01000.det");
  ASSERT_EQ(header.size(), 4u);
  EXPECT_EQ(header[0], pelmo::padded_text("made from /data/d01000.det", 80));
  EXPECT_EQ(header[1], pelmo::padded_text("Channels from 101 to 200 : Fit with Lorentc  : the seventh line of the input header, longer than what stays", 80));
  EXPECT_EQ(header[2], "    1024       2       0       0       0       0       0       0       0       0");
  EXPECT_EQ(header[3], "m01001.det");
  // kalread gives R as the values and E as the errors: single-precision y/f and e/f.
  std::vector<double> r(1024), e(1024);
  std::string name = "m01000.det", title(80, ' ');
  int frame = 0, count = -1;
  double normalisation = 0;
  kalread(3, name, 1, 1024, r, e, title, frame, count, normalisation);
  for (int c : {1, 100, 101, 150, 200, 201, 1024}) {
    const std::size_t i = static_cast<std::size_t>(c - 1);
    if (c < 101 || c > 200) {
      EXPECT_EQ(r[i], 0.0) << c;
      EXPECT_EQ(e[i], 0.0) << c;
      continue;
    }
    const std::size_t j = static_cast<std::size_t>(c - 101);
    EXPECT_EQ(r[i], static_cast<double>(static_cast<float>(work.y[j] / work.f[j]))) << c;
    EXPECT_EQ(e[i], static_cast<double>(static_cast<float>(work.e[j] / work.f[j]))) << c;
  }
  // Where the fit curve is 0 both records hold 0.
  work.f[10] = 0.0;
  EXPECT_EQ(response_frames(s, work).response[110], 0.0);
  EXPECT_EQ(response_frames(s, work).error[110], 0.0);
  // A header without a seventh line: line 2 ends with its model text.
  EXPECT_EQ(response_title(s, DetectorModel::line, ""), "Channels from 101 to 200 : Fit with line  : ");
}

}  // namespace
}  // namespace pelmo::curvedesk
