// Every result file but the average's (tested with it) read back through loadatfmy: its data
// block is exactly its data lines and its header count the lines above them; after the data,
// each input's separator and its copied header lines stand byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data_operations.hpp"
#include "operation_run.hpp"
#include "overlap_operations.hpp"
#include "sasdata/curve_files.hpp"
#include "sys/fixed_text.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;

struct Separator {
  int before, after;
};

TEST(ResultRoundTrip, DataBlockHeaderCountAndCopiedHeaders) {
  const fs::path start = fs::current_path();
  const fs::path own = start / "round_trip";
  fs::create_directories(own);
  fs::current_path(own);
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat", "lys.dat",
                fs::copy_options::overwrite_existing);
  {
    // A buffer on lysozyme's abscissae, I = 0.2 + 0.01·s with 2 % errors, and a header line
    // longer than any copied width.
    std::ofstream buffer("buf.dat");
    buffer << std::string(300, 'b') << "\n s I e\n";
    for (const std::string& line : file_lines("lys.dat")) {
      std::istringstream in(line);
      double s = 0.0;
      if (!(in >> s)) continue;
      buffer << line.substr(0, 15) << " " << 0.2 + 0.01 * s << " " << 0.02 * (0.2 + 0.01 * s) << "\n";
    }
  }
  const struct {
    const char* name;
    OperationOutcome (*operation)(DeskState&);
    const char* second;  // the second input, none for the constants
    std::vector<Separator> separators;
    std::size_t width;
    std::string result;
  } operations[] = {
      {"Subtract", subtract, "buf.dat", {{10, 29}, {10, 29}}, 80, "Subtr00.dat"},
      {"Divide", divide, "buf.dat", {{13, 27}, {14, 26}}, 80, "Divide00.dat"},
      {"Subcst", subcst, nullptr, {{12, 24}}, 80, "Subcst00.dat"},
      {"Divcst", divcst, nullptr, {{9, 21}}, 80, "Divcst00.dat"},
      {"Adjust", adjust, "buf.dat", {{9, 21}, {10, 21}}, 80, "Adjust00.dat"},
      {"Merge", merge, "lys.dat", {{9, 19}, {9, 19}}, 256, "Merge00.dat"},
  };
  for (const auto& op : operations) {
    DeskState state;
    const auto use = [&state](int r, const std::string& name) {
      SlotRow& row = state.row(r);
      row.file_name = name;
      row.path = (fs::current_path() / name).string();
      row.active = true;
      row.conc = 8.0;
    };
    use(1, "lys.dat");
    if (op.second) use(2, op.second);
    if (op.operation == merge) {
      state.row(1).nend = 260;
      state.row(2).nbeg = 170;
    }
    const OperationOutcome outcome = op.operation(state);
    ASSERT_TRUE(outcome.messages.empty()) << op.name << ": " << outcome.messages[0].text;
    ASSERT_EQ(state.row(13).file_name, op.result);
    const std::vector<std::string> lines = file_lines(op.result);
    std::vector<double> s(5000), i(5000), e(5000);
    std::string title(256, ' ');
    int count = 0, columns = 0, header = 0, status = 0;
    loadatfmy("READ SAS", 2, op.result, title, s, i, e, 5000, count, columns, header, 0, status);
    EXPECT_EQ(status, 0) << op.name;
    EXPECT_EQ(columns, 3) << op.name;
    ASSERT_EQ(count, state.row(13).nend) << op.name;
    for (int k = 0; k < count; ++k) {
      std::istringstream line(lines[static_cast<std::size_t>(header + k)]);
      double ls = 0, li = 0, le = 0;
      line >> ls >> li >> le;
      ASSERT_TRUE(ls == s[k] && li == i[k] && le == e[k]) << op.name << " data line " << k;
    }
    // Below the data: each input's separator and its header lines at the operation's width.
    std::size_t at = static_cast<std::size_t>(header + count);
    const char* inputs[] = {"lys.dat", op.second};
    for (std::size_t j = 0; j < op.separators.size(); ++j) {
      const std::string path = (fs::current_path() / inputs[j]).string();
      EXPECT_EQ(lines[at++], std::string(static_cast<std::size_t>(op.separators[j].before), '-') + path +
                                 std::string(static_cast<std::size_t>(op.separators[j].after), '-'))
          << op.name << " separator " << j;
      const std::vector<std::string> source = file_lines(inputs[j]);
      for (std::size_t h = 0; h < 2; ++h)
        EXPECT_EQ(lines[at++], padded_text(source[h], op.width)) << op.name;
    }
    EXPECT_EQ(at, lines.size()) << op.name;
  }
  fs::current_path(start);
}

}  // namespace
}  // namespace pelmo::curvedesk
