// The run log: key-value lines with the separator in columns 51 to 53, number layouts, the
// quiet flag, the opening and closing entries, and a file that cannot be created.
#include <gtest/gtest.h>

#include "scratch_path.hpp"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "class_log_impl.hpp"
#include "sys/units.hpp"

namespace pelmo::fastshape {
namespace {

// Runs the log against a real scratch file and redirected console streams, then compares the
// complete text of both. Line layout is tested first on the pure formatting function, afterwards
// through a whole open, write and close sequence, and finally with a path that cannot be opened.
// The helper here reads a file back whole; it returns an empty string if the file cannot be
// opened.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FastshapeLog, EntryLinesPutTheSeparatorInColumn51) {
  // Key, blank and dots fill 50 columns: 20 + 1 + 29.
  EXPECT_EQ(log_entry_line("Constant subtraction", "skipped (curve to short)"),
            "Constant subtraction " + std::string(29, '.') + " : skipped (curve to short)");
  EXPECT_EQ(log_entry_line("Log opened", "x"), "Log opened " + std::string(39, '.') + " : x");
  // Trailing blanks of the value are cut, leading ones are kept.
  EXPECT_EQ(log_entry_line("Title", "text   "), "Title " + std::string(44, '.') + " : text");
  EXPECT_EQ(log_entry_line("Title", "  lead"), "Title " + std::string(44, '.') + " :   lead");
  // Keys of 49 characters or more get no dots.
  const std::string key49(49, 'k');
  EXPECT_EQ(log_entry_line(key49, "v"), key49 + "  : v");
  const std::string key60(60, 'k');
  // A longer key is not shortened; it pushes the separator to the right.
  EXPECT_EQ(log_entry_line(key60, "v"), key60 + "  : v");
  EXPECT_EQ(log_entry_line("Anything", "v").find(" : "), 50u);
}

TEST(FastshapeLog, FileAndConsoleGetTheSameLinesUnlessQuiet) {
  namespace fs = std::filesystem;
  // Both passes use one path, so the full match below also requires that opening discards the
  // previous run's lines.
  const fs::path path = testing::scratch_path("run.log");
  for (const bool quiet : {false, true}) {
    std::istringstream in;
    std::ostringstream out;
    {
      // Declared before the log, the redirect outlives it and also catches anything written while
      // the log is destroyed.
      ConsoleRedirect redirect(in, out);
      log run_log;
      run_log.open(path.string(), log_plain, quiet);
      run_log.write_real("Dummy atom radius", 2.5);
      // Large values switch to exponent form: 12345.0 becomes 0.123E+05, while 2.5 is written as
      // 2.50.
      run_log.write_real("Volume", 12345.0);
      run_log.write_integer("Knots", 42);
      run_log.write_logical("Chained", true);
      run_log.write_logical("Quiet", false);
      run_log.message("Configured as:   ");
      run_log.close();
      EXPECT_EQ(run_log.unit(), -1);
    }
    const std::string text = file_text(path);
    const std::regex layout(
        "fastshape \\.{40} : 1\\.1\\.0\n"
        "Log opened \\.{39} : \\d{4}-\\d\\d-\\d\\d, \\d\\d:\\d\\d:\\d\\d\n"
        "Dummy atom radius \\.{32} : 2\\.50\n"
        "Volume \\.{43} : 0\\.123E\\+05\n"
        "Knots \\.{44} : 42\n"
        "Chained \\.{42} : yes\n"
        "Quiet \\.{44} : no\n"
        "Configured as:\n"
        "Log closed \\.{39} : \\d{4}-\\d\\d-\\d\\d, \\d\\d:\\d\\d:\\d\\d\n");
    EXPECT_TRUE(std::regex_match(text, layout)) << text;
    // Quiet silences the console only; the file has already been matched in full.
    EXPECT_EQ(out.str(), quiet ? "" : text);
  }
  fs::remove(path);
}

TEST(FastshapeLog, UncreatableFileWarnsOnceAndLogsToTheConsole) {
  std::istringstream in;
  std::ostringstream out, err;
  {
    ConsoleRedirect redirect(in, out, err);
    log run_log;
    // The missing parent directory makes creating the file fail.
    run_log.open("/nonexistent-directory/fastshape.log", log_plain, false);
    run_log.write("Title", "lysozyme");
    run_log.close();
  }
  // Exact equality proves that the later write and close add no second warning.
  EXPECT_EQ(err.str(),
            " log: cannot create the log file /nonexistent-directory/fastshape.log; logging to "
            "the console only\n");
  EXPECT_NE(out.str().find("Title " + std::string(44, '.') + " : lysozyme\n"), std::string::npos);
}

}  // namespace
}  // namespace pelmo::fastshape
