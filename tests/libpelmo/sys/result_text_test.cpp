// Whole results written from a text made beforehand: the bytes as given, nothing under the name
// until they are whole, and an input of the run refused (a stop for a result, a status with the
// reason on the console for a writer that reports its own failures).
#include "sys/result_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "failure_text.hpp"  // for failure_of
#include "sys/run_inputs.hpp"
#include "sys/units.hpp"
#include "write_faults.hpp"  // for folder_files

namespace pelmo {
namespace {

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ResultTextFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    folder_ = saved_ / (std::string("result_text_") +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    forget_run_files();
  }
  void TearDown() override {
    forget_run_files();
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path saved_, folder_;
};

TEST_F(ResultTextFolder, BytesAsGivenAndInputsRefused) {
  const std::string text = "line one\r\nno end";
  write_result_text("a.out", text);
  EXPECT_EQ(bytes_of("a.out"), text);
  EXPECT_TRUE(write_whole_text("empty.out", ""));
  EXPECT_EQ(bytes_of("empty.out"), "");

  // A curve the run read: a desk's save over it fails and says why, the run goes on.
  std::ofstream("curve.dat") << "0.01 1.0\n";
  std::string line;
  ASSERT_EQ(open_unit(70, "curve.dat", {.status = FileStatus::existing}), 0);
  read_line(70, line);
  close_unit(70);
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect console(in, out);
    EXPECT_FALSE(write_whole_text("curve.dat", "0.01 9.9\n"));
  }
  EXPECT_EQ(out.str(), " Error -- output file curve.dat would replace the input file curve.dat\n");
  EXPECT_EQ(testing::failure_of([] { write_result_text("./curve.dat", "x"); }),
            " Error -- output file ./curve.dat would replace the input file curve.dat");
  EXPECT_EQ(testing::failure_of([] { append_result_lines("curve.dat", {"x"}); }),
            " Error -- output file curve.dat would replace the input file curve.dat");
  EXPECT_EQ(bytes_of("curve.dat"), "0.01 1.0\n");
  EXPECT_EQ(testing::folder_files().size(), 3u) << "no temporary left";
}

// A run that replaces its inputs by the files it holds now (a desk whose rows changed) guards
// only those: a file read before is written again, a result of the run stays no input.
TEST_F(ResultTextFolder, ReplacedInputsGuardOnlyTheFilesHeldNow) {
  for (const char* name : {"a.dat", "b.dat"}) {
    std::ofstream(name) << "0.01 1.0\n";
    note_run_input(name);
  }
  write_result_text("c.out", "0.01 2.0\n");
  replace_run_inputs({"b.dat", "c.out", "missing.dat"});
  EXPECT_EQ(run_input_at("a.dat"), "");
  EXPECT_EQ(run_input_at("b.dat"), "b.dat");
  EXPECT_EQ(run_input_at("c.out"), "");
  EXPECT_TRUE(write_whole_text("a.dat", "0.01 3.0\n"));
  EXPECT_EQ(bytes_of("a.dat"), "0.01 3.0\n");
  EXPECT_TRUE(write_whole_text("c.out", "0.01 4.0\n"));
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect console(in, out);
    EXPECT_FALSE(write_whole_text("b.dat", "0.01 9.9\n"));
  }
  EXPECT_EQ(out.str(), " Error -- output file b.dat would replace the input file b.dat\n");
  EXPECT_EQ(bytes_of("b.dat"), "0.01 1.0\n");
  replace_run_inputs({});
  EXPECT_EQ(run_input_at("b.dat"), "");
}

}  // namespace
}  // namespace pelmo
