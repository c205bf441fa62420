// The program frame as a user meets it, through the real programs (and guinfit, which shares
// the frame's checks): a run that needs more memory than the address space allows (ulimit -v)
// stops with "Out of memory" and status 1, its log closed; a run whose standard output is a full
// device (/dev/full) ends with status 1 and one line on standard error. Every input file stays as
// it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdis_out_fixtures.hpp"      // for sphere_fixture, write_pdis_out
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "subprocess.hpp"             // for run_process
#include "text_files.hpp"             // for file_contents

namespace pelmo {
namespace {

namespace fs = std::filesystem;

class ProgramFrameRun : public testing::ProgramRunDirectory {
 protected:
  ProgramFrameRun() : ProgramRunDirectory("") {}
  // The bytes of each input, to compare after the run.
  static std::vector<std::string> contents_of(const std::vector<std::string>& names) {
    std::vector<std::string> contents;
    for (const std::string& name : names) contents.push_back(testing::file_contents(name));
    return contents;
  }
};

std::string program_path(const std::string& program) {
  return std::string(PELMO_PROGRAM_DIR) + "/" + program;
}

// beadshape's expert dialogue with a packing radius of 1.6 Å in the sphere of the data's
// diameter: about 29 000 dummy atoms, below the program's limit of 40 000.
std::string dense_beadshape_answers() {
  return "E\nm.log\nsphere.out\nsphere\n1\n1\n60\n-1\n10\n\nP1\n\n1.6\n\n\n\n\n\n\nY\n\n\n\n"
         "\n0.9\n1\n100\n10\n5\n2\n";
}

// A Guinier curve of many rows, which guinfit holds whole while it searches.
void write_long_curve(const std::string& path, int rows) {
  std::ofstream out(path);
  out << "Guinier law, Rg 30 A\n";
  for (int k = 1; k <= rows; ++k) {
    const double s = 1e-6 * k;
    out << s << " " << std::exp(-s * s * 300.0) << " 0.01\n";
  }
}

// The caps lie above what each program needs to start and ask its questions (about 6.5 MB)
// and below what the run takes. AddressSanitizer reserves far more address space than any
// such cap, so the sanitizer run leaves this test out.
TEST_F(ProgramFrameRun, ExhaustedMemoryStopsTheRun) {
  if (!fs::exists(testing::prlimit_program)) GTEST_SKIP() << "no " << testing::prlimit_program;
  struct Row {
    std::string program;
    std::vector<std::string> arguments;
    std::string answers;
    std::size_t cap_kib;
    std::string screen_end, errors;  // the end of standard output, standard error
    std::string log;                 // the log written before the stop ("": none)
  };
  // A sphere of radius 55 Å, about the size of conalbumin.
  pelmo::test::write_pdis_out("sphere.out", pelmo::test::sphere_fixture(55.0));
  write_long_curve("long.dat", 100000);
  const std::vector<std::string> inputs = {"sphere.out", "long.dat"};
  const std::vector<std::string> before = contents_of(inputs);
  const Row rows[] = {
      {"fastshape",
       {"-q", "-p", "m", "sphere.out"},
       std::string(50, '\n'),
       20000,
       "Out of memory\n",
       "",
       "m.log"},
      {"beadshape", {}, dense_beadshape_answers(), 20000, "Out of memory\n", "", "m.log"},
      // guinfit writes its errors on standard error, each after "Error: ".
      {"guinfit", {"long.dat"}, "", 20000, "", "Error: Out of memory\n", ""},
  };
  for (const Row& row : rows) {
    testing::ProcessInput input;
    input.text = row.answers;
    input.address_space_kib = row.cap_kib;
    const testing::ProcessRun run =
        testing::run_process(program_path(row.program), row.arguments, input);
    EXPECT_EQ(run.exit_status, 1) << row.program << run.output << run.errors;
    ASSERT_GE(run.output.size(), row.screen_end.size()) << row.program;
    EXPECT_EQ(run.output.substr(run.output.size() - row.screen_end.size()), row.screen_end)
        << row.program;
    EXPECT_EQ(run.errors, row.errors) << row.program;
    if (!row.log.empty()) {
      // The log holds the lines written before the stop, the last one whole.
      const std::string log = testing::file_contents(row.log);
      EXPECT_FALSE(log.empty()) << row.program;
      EXPECT_EQ(log.empty() ? ' ' : log.back(), '\n') << row.program;
      fs::remove(row.log);
    }
    EXPECT_EQ(contents_of(inputs), before) << row.program;
  }
}

// autopdis, volestim, atomscat, neutscat and guinfit run to their end, pdis to the end of its
// input at the first question; the screen output cannot be written anywhere.
TEST_F(ProgramFrameRun, FullStandardOutputFailsTheRun) {
  struct Row {
    std::string program;
    std::vector<std::string> arguments;
  };
  copy_example("conalbumin_sans.dat");
  copy_example("lysozyme.pdb");
  fs::rename("conalbumin_sans.dat", "c.dat");
  const std::vector<std::string> inputs = {"c.dat", "lysozyme.pdb"};
  const std::vector<std::string> before = contents_of(inputs);
  const Row rows[] = {
      {"autopdis", {"c.dat"}},        {"volestim", {"c.dat"}},        {"pdis", {}},
      {"atomscat", {"lysozyme.pdb"}}, {"neutscat", {"lysozyme.pdb"}}, {"guinfit", {"c.dat"}},
  };
  for (const Row& row : rows) {
    testing::ProcessInput input;
    input.output_path = "/dev/full";
    const testing::ProcessRun run =
        testing::run_process(program_path(row.program), row.arguments, input);
    EXPECT_EQ(run.exit_status, 1) << row.program << run.errors;
    // The reason is known when the last flush fails; a write that failed earlier took it
    // with the bytes the stream dropped.
    EXPECT_THAT(run.errors, ::testing::AnyOf("Error: standard output: No space left on device\n",
                                             "Error: standard output: write error\n"))
        << row.program;
    EXPECT_EQ(contents_of(inputs), before) << row.program;
  }
}

}  // namespace
}  // namespace pelmo
