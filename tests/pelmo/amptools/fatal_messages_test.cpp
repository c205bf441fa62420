// The amplitude tools' fatal stop as a user meets it: each tool started on a garbage command
// file stops with status 1, shows its two fatal lines on the screen as well as in <tool>.err,
// with the unprintable bytes of the answer shown as '?', and leaves the command file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "amplitude_fixtures.hpp"     // for fatal_status, file_text, write_lines
#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "subprocess.hpp"             // for run_process

namespace pelmo::amptools {
namespace {

namespace fs = std::filesystem;

class AmplitudeToolStop : public pelmo::testing::ProgramRunDirectory {
 protected:
  AmplitudeToolStop() : ProgramRunDirectory("") {}
};

TEST_F(AmplitudeToolStop, GarbageCommandFileIsReportedOnTheScreenAndInTheStatusFile) {
  struct Row {
    const char* program;
    const char* word;
    bool full_width;  // the status file keeps the message at its 80 characters
  };
  // The first record, the output file's name, holds control characters: bytes that are no
  // text, so the file is no command file and the stop comes at its first record, naming the
  // file and the line; no file is made under such a name.
  const std::string garbage = "bad\x01name\xff\tx.fit\n\x02\x03\n7\n";
  pelmo::testing::write_lines("garbage.cmd", {"bad\x01name\xff\tx.fit", "\x02\x03", "7"});
  const std::string message = " Error reading output file name in command file garbage.cmd";
  for (const Row& row :
       {Row{"clusterfit", "CLUSTERFIT", false}, Row{"duorefine", "DUOREFINE", true},
        Row{"duorefine2", "DUOREFINE2", false}, Row{"homoamp", "HOMOAMP", true},
        Row{"symamp", "SYMAMP", false}, Row{"symduo", "SYMDUO", false},
        Row{"symgrid", "SYMGRID", false}}) {
    const std::string status_file = std::string(row.program) + ".err";
    const pelmo::testing::ProcessRun run = pelmo::testing::run_process(
        std::string(PELMO_PROGRAM_DIR) + "/" + row.program, {"garbage.cmd"});
    EXPECT_EQ(run.exit_status, 1) << row.program << run.output;
    // On the screen the message stands at its full width, as pairamp has always shown it.
    EXPECT_NE(run.output.find(pelmo::testing::fatal_status(row.word, message, true)),
              std::string::npos)
        << row.program << run.output;
    EXPECT_NE(run.output.find(
                  " Error: garbage.cmd: line 1: bytes that are no text: not a command file\n"),
              std::string::npos)
        << row.program << run.output;
    EXPECT_EQ(pelmo::testing::file_text(status_file),
              pelmo::testing::fatal_status(row.word, message, row.full_width))
        << row.program;
    EXPECT_EQ(pelmo::testing::file_text("garbage.cmd"), garbage) << row.program;
    EXPECT_FALSE(fs::exists("bad\x01name\xff\tx.fit")) << row.program;
    fs::remove(status_file);
  }
}

}  // namespace
}  // namespace pelmo::amptools
