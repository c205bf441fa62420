// hullgen run as a program: the envelope of an ellipsoid's coefficients (numpy quadrature,
// L = 20) checked byte by byte and against the ellipsoid by Python's struct, the question when
// no file is named, the retry after a missing file, and a file with l = 21 refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "scoped_variable.hpp"        // for ScopedVariable
#include "text_files.hpp"             // for count_of, write_text

namespace pelmo::hullgen {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::count_of;
using pelmo::testing::write_text;

class HullgenProgram : public pelmo::testing::ProgramRunDirectory {
 protected:
  HullgenProgram() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/hullgen") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    pelmo_.emplace("PELMO");
  }
  void TearDown() override {
    pelmo_.reset();
    ProgramRunDirectory::TearDown();
  }
  static pelmo::testing::ProcessRun python(const std::vector<std::string>& words) {
    std::vector<std::string> arguments = {std::string(PELMO_TEST_DATA_DIR) +
                                          "/ellipsoid_envelope.py"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return pelmo::testing::run_process("/usr/bin/python3", arguments);
  }
  std::optional<pelmo::testing::ScopedVariable> pelmo_;
};

TEST_F(HullgenProgram, EllipsoidEnvelopeAsABodyFile) {
  ASSERT_EQ(python({"write", "."}).exit_status, 0);
  fs::create_directory("in");
  fs::rename("ellipsoid.flm", "in/ellipsoid.flm");
  pelmo_->set("C:\\suite\\");
  const auto run = this->run({"in/ellipsoid.flm"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output,
            " Evaluation of envelope structure parameters and the envelope\n"
            " function in  cartesian coordinates from the given  Flm  set.\n"
            " The output .sld file is read by the body viewer of the model bench.\n"
            " Revision 07/22/99\n"
            "C:\\suite\\fib14.ph\n"
            " Envelope saved on the file \"ellipsoid.sld\"\n");
  EXPECT_EQ(fs::file_size("ellipsoid.sld"), 7688u);
  const auto check = python({"check", ".", "C:\\suite\\"});
  EXPECT_EQ(check.exit_status, 0) << check.output;
}

TEST_F(HullgenProgram, QuestionRetryAndRefusal) {
  pelmo_->unset();
  write_text("ball.flm", "ball\n   41    0    1       2.000000\n"
                         "    0    0       1.000000       0.000000    1    0\n");
  // No word: the question, asked again after a blank answer; a missing file: the retry.
  auto run = this->run({}, "\nabsent\nball\n");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(count_of(run.output, "Input file, shape coefficients"), 2);
  EXPECT_EQ(count_of(run.output, " LOASAV: Error  --  cannot open file  absent.flm"), 1);
  EXPECT_EQ(count_of(run.output, ">: fib14.ph\n"), 1);  // PELMO unset: the bare name
  EXPECT_EQ(count_of(run.output, " Envelope saved on the file \"ball.sld\""), 1);
  EXPECT_EQ(fs::file_size("ball.sld"), 7688u);
  // l = 21 lies beyond the 231-entry store: refused by the reader's stop.
  write_text("big.flm", "big\n   41   21    1       1.000000\n"
                        "   21    0       1.000000       0.000000    1    0\n");
  run = this->run({"big.flm"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find("LOFLMS ---E-: order or coefficient count beyond the table"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists("big.sld"));
}

}  // namespace
}  // namespace pelmo::hullgen
