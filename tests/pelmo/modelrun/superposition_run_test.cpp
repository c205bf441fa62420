// The superposition runs of the model programs: the own-name extension, the discrepancy read
// back as the caption writer writes it, and the run's fatal stops over a stand-in program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.hpp"  // for console_text_of
#include "superposition_run.hpp"
#include "sys/captions.hpp"  // for outdnum
#include "sys/failure.hpp"
#include "sys/units.hpp"
#include "text_files.hpp"

namespace pelmo::modelrun {
namespace {

TEST(SuperpositionRun, OwnExtensionFromTheFileNamePartOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"modelpick", ""},
      {"modelpick.exe", ".exe"},
      {"/usr/local/bin/modelpick", ""},
      {"/opt/pelmo-1.2/bin/modelpick", ""},  // a dot of the directory is no extension
      {"./modelpick", ""},
      {"C:\\suite.v2\\modelpick.exe", ".exe"},
      {".modelpick", ""},  // a dot in the first place is not an extension
      {"modelpick.tar.x", ".x"},
  };
  for (const auto& [name, extension] : cases) EXPECT_EQ(own_extension(name), extension) << name;
}

TEST(SuperpositionRun, FinalDistanceAsTheCaptionWriterWritesIt) {
  // The caption writer puts a small NSD in exponent form; columns 60 to 65 alone would lose it.
  for (const double nsd : {0.0523, 0.731, 1.25, 12.5}) {
    OpenSpec spec;
    spec.status = FileStatus::replace;
    ASSERT_EQ(open_unit(21, "caption.pdb", spec), 0);
    write_line(21, "REMARK before");
    outdnum(21, " Final distance", nsd);
    outdnum(21, " Final distance", 9.0);  // only the first line counts
    close_unit(21);
    const std::optional<double> read = final_distance_in("caption.pdb");
    ASSERT_TRUE(read.has_value());
    EXPECT_NEAR(*read, nsd, 5e-4 * nsd) << testing::file_lines("caption.pdb")[1];
  }
  testing::write_text("caption.pdb", "REMARK no caption\n");
  EXPECT_FALSE(final_distance_in("caption.pdb").has_value());
  EXPECT_FALSE(final_distance_in("no-such-file.pdb").has_value());
}

TEST(SuperpositionRun, ProgramWordsAndFailedRuns) {
  EXPECT_EQ(superposition_program(true, "/opt/a.b/modelpick"), "stackfit20");
  EXPECT_EQ(superposition_program(false, "modelalign.exe"), "stackfit13.exe");
  // sh reads the answers as a script: the first answer writes the moved model.
  const std::string caption = " Final distance" + std::string(42, '.') + ": ";  // value at 60
  testing::write_text("old.pdb", caption + "0.100\n");
  EXPECT_THROW(
      testing::console_text_of([] { run_superposition("sh", {"exit 0"}, "old.pdb", "m2", ""); }),
      Failure) << "an earlier result is removed, never read for this run";
  EXPECT_FALSE(std::filesystem::exists("old.pdb"));
  try {
    testing::console_text_of([] { run_superposition("sh", {"exit 2"}, "old.pdb", "the pair a and b", ""); });
    ADD_FAILURE() << "a failing run must stop";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), " --E- Fatal error: superposition failed for the pair a and b");
  }
  // A run that wrote no moved model: the stop names the file it lacks.
  try {
    testing::console_text_of([] { run_superposition("sh", {"exit 0"}, "m2r.pdb", "the model m2.pdb", ""); });
    ADD_FAILURE() << "a run without its moved model must stop";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(),
                 " --E- Fatal error: no Final distance for the model m2.pdb: the moved model "
                 "m2r.pdb was not written");
  }
  const double nsd =
      run_superposition("sh", {"echo '" + caption + "0.731' > new.pdb"}, "new.pdb", "m3", "");
  EXPECT_DOUBLE_EQ(nsd, 0.731);
  // The answers went to the run's own answer file, none to the working directory.
  EXPECT_EQ(testing::file_lines(scratch_answer_file()).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(answer_file));
}

// The stop's words for a moved model the superposition program did not write: its name, and the
// reason where its folder cannot be written.
TEST(SuperpositionRun, MissingMovedModelIsNamedWithItsFolder) {
  testing::write_text("here.pdb", "END\n");
  EXPECT_EQ(missing_model_text("here.pdb"), "") << "a model that is there adds nothing";
  EXPECT_EQ(missing_model_text("m2r.pdb"), ": the moved model m2r.pdb was not written");
  EXPECT_EQ(missing_model_text("none/m2r.pdb"),
            ": the moved model none/m2r.pdb was not written (its folder: No such file or "
            "directory)");
}

}  // namespace
}  // namespace pelmo::modelrun
