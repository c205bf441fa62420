// The header records carried over: which opening records are kept, the consumed record, the
// store's capacity and the 80-character records written back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "header_lines.hpp"
#include "sys/units.hpp"

namespace pelmo::modelclust {
namespace {

// Each case puts text in a temporary file, runs loahea on it through one numbered unit and checks
// what comes back. Reading cases also take one more record from the same unit afterwards, which
// shows how far loahea advanced; the writing case reopens the file as a plain stream. The process
// id in the file names keeps test processes running side by side apart.
constexpr int unit = 41;

struct Read {
  // Starts at -1, a count no row expects, so a loahea that left it unset would fail even the rows
  // expecting 0.
  int nlines = -1;
  std::vector<std::string> lines;
  std::string next;  // the record after the ones consumed (empty at the end)
};

Read read_header(const std::string& content) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("loahea_" + std::to_string(getpid()))).string();
  // The temporary stream closes at the end of this statement, so the content is in the file before
  // the unit opens it.
  std::ofstream(file) << content;
  Read result;
  EXPECT_EQ(open_unit(unit, file, {.status = FileStatus::existing}), 0);
  loahea("READ", unit, result.nlines, result.lines);
  read_line(unit, result.next);
  close_unit(unit);
  std::filesystem::remove(file);
  return result;
}

TEST(LoaheaTest, KeepsTheOpeningRunOfHeaderRecords) {
  struct Row {
    std::string content;
    int nlines;
    std::string next;
    const char* why;
  };
  // In the first row four records match and "ATOM 1" ends the run; it is already consumed, so the
  // next read gives "ATOM 2".
  const std::vector<Row> rows = {
      {"COMPND a\nCOMPND b\nSOURCE c\nAUTHOR d\nATOM 1\nATOM 2\n", 4, "ATOM 2", "ATOM consumed"},
      {"", 0, "", "empty file"},
      {"AUTHORS x\nEND\n", 1, "", "six characters compared"},
      {"author x\nAUTHOR y\n", 0, "AUTHOR y", "lower case ends the run"},
      {"HEADER h\nAUTHOR y\n", 0, "AUTHOR y", "another first record"},
  };
  for (const Row& row : rows) {
    const Read read = read_header(row.content);
    EXPECT_EQ(read.nlines, row.nlines) << row.why;
    EXPECT_EQ(static_cast<int>(read.lines.size()), row.nlines) << row.why;
    EXPECT_EQ(read.next, row.next) << row.why;
    for (const std::string& line : read.lines) EXPECT_EQ(line.size(), 80u) << row.why;
  }
  // Past the capacity of 20 the run is read on, the first 20 kept.
  std::string many;
  // Records 21 to 25 are read but not stored, and "ATOM 1" is consumed as the end of the run.
  for (int k = 1; k <= 25; ++k) many += "SOURCE " + std::to_string(k) + "\n";
  many += "ATOM 1\nATOM 2\n";
  const Read read = read_header(many);
  EXPECT_EQ(read.nlines, 20);
  EXPECT_EQ(read.lines.back().substr(0, 9), "SOURCE 20");
  EXPECT_EQ(read.next, "ATOM 2");
}

TEST(LoaheaTest, WritesEightyCharacterRecords) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("loahea_w_" + std::to_string(getpid()))).string();
  std::vector<std::string> lines{"COMPND one", "SOURCE two"};
  int nlines = 2;
  ASSERT_EQ(open_unit(unit, file, {.status = FileStatus::replace}), 0);
  loahea("WRITE", unit, nlines, lines);
  // The lines still hold two entries here, so a zero count must write nothing by itself; the
  // failing third getline below confirms it.
  int none = 0;
  loahea("WRITE", unit, none, lines);
  close_unit(unit);
  std::ifstream in(file);
  std::string a, b, c;
  std::getline(in, a);
  std::getline(in, b);
  EXPECT_EQ(a, "COMPND one" + std::string(70, ' '));
  EXPECT_EQ(b, "SOURCE two" + std::string(70, ' '));
  EXPECT_FALSE(std::getline(in, c));
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace pelmo::modelclust
