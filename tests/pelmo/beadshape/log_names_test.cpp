// The log question of the modelling programs as a user meets it: a log name that leads to an
// existing file that is not a log of the program (here the data file itself) is refused and
// asked again in the dialogue, and stops a batch or command-file run with the reason; a log
// the program wrote before is replaced as always. The data file stays byte for byte. Rows for
// every program with such a question: beadshape, beadchain, beadchainp, phasebead, domainlink,
// rigidfit, rigidfitcv, duogrid and symgrid.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "subprocess.hpp"
#include "text_files.hpp"

namespace {

namespace fs = std::filesystem;

using pelmo::testing::file_contents;

constexpr const char* refused_text =
    " Error -- the file data.out exists and is not a log of this program; it is kept\n";

TEST(LogNames, AFileThatIsNotALogIsKept) {
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    std::string answers;  // the first questions, up to the log name and the one after it
    std::string log_head;  // when not empty, data.out holds a log of this head instead
    int exit_status;
    bool refused;
    const char* why;
    std::string message_file = "";  // where the refusal stands when not on the screen
  };
  // Each dialogue answers the mode, the log name data.out (refused) and then run.log; the
  // answers end at the next question: end of input, status 0.
  const Case cases[] = {
      {"beadshape", {}, "\ndata.out\nrun.log\n", "", 0, true, "beadshape dialogue"},
      {"beadshape", {"data.out", "/lo", "data.out"}, "", "", 1, true, "beadshape batch /lo"},
      {"beadchain", {}, "\ndata.out\nrun.log\n", "", 0, true, "beadchain dialogue"},
      {"beadchainp", {}, "\ndata.out\nrun.log\n", "", 0, true, "beadchainp dialogue"},
      {"phasebead", {}, "data.out\nrun.log\n", "", 0, true, "phasebead dialogue"},
      {"domainlink", {}, "\ndata.out\nrun.log\n", "", 0, true, "domainlink dialogue"},
      {"rigidfit", {}, "\ndata.out\nrun.log\n", "", 0, true, "rigidfit dialogue"},
      {"rigidfit", {"run.cmd"}, "", "", 1, true, "rigidfit command file"},
      {"rigidfitcv", {}, "\ndata.out\nrun.log\n", "", 0, true, "rigidfitcv dialogue"},
      {"duogrid", {}, "data.out\nrun.log\n", "", 0, true, "duogrid dialogue"},
      {"symgrid", {}, "data.out\nrun.log\n", "", 0, true, "symgrid dialogue"},
      {"symgrid", {"run.cmd"}, "", "", 1, true, "symgrid command file", "symgrid.err"},
      {"beadshape", {}, "\ndata.out\n", "  === BEADSHAPE53  started at         19-Dec-2026 ", 0,
       false, "a log of beadshape is replaced as before"},
      {"rigidfit", {}, "\ndata.out\n", "  === RIGIDFIT06  started at         19-Dec-2026 ", 0,
       false, "a log of rigidfit is replaced as before"},
      {"beadchain", {}, "\ndata.out\n", "  === BEADCHAIN Version 2.2p build 31.07.08 started on",
       0, false, "beadchain and beadchainp write one log layout and take each other's logs"},
  };
  const fs::path dir = fs::current_path() / "run_log_names";
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    std::ofstream("data.out") << (c.log_head.empty() ? "  ####    G N O M   ---   Version 4.6"
                                                     : c.log_head)
                              << "\n  some content the run must not lose\n";
    std::ofstream("run.cmd") << "data.out\n";
    const std::string before = file_contents("data.out");
    const auto run = pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/" + c.program,
                                                 c.arguments, {c.answers});
    fs::current_path(previous);
    EXPECT_EQ(run.exit_status, c.exit_status) << c.why << "\n" << run.output;
    const std::string shown =
        c.message_file.empty() ? run.output : file_contents((dir / c.message_file).string());
    if (c.refused) {
      EXPECT_NE(shown.find(refused_text), std::string::npos) << c.why << "\n" << shown;
      EXPECT_EQ(file_contents((dir / "data.out").string()), before) << c.why;
    } else {
      EXPECT_EQ(run.output.find(refused_text), std::string::npos) << c.why << "\n" << run.output;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
