// Taking words and CON rows into the plotter's file list and loading the files: the row
// fields and their defaults, the view keys, the limits of 25 files and 50 columns, and files
// that cannot be opened or read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "con_rows.hpp"
#include "curve_store.hpp"
#include "program_run_directory.hpp"
#include "text_files.hpp"

namespace pelmo::curveplot {
namespace {

// Follows command words and CON rows from text to loaded curve columns. Row parsing and the name
// test are checked as plain functions. The remaining tests go through a fixture that writes small
// files, hands words to the store, loads them and compares the per-file vectors, single values and
// message texts. Messages arrive through a callback kept inside the store, so a test that replaces
// the store also loses its collector until it is set again.
TEST(CurveplotConRows, FieldsAndDefaults) {
  struct Case {
    const char* line;
    ConRowKind kind;
    ConRow row;
    const char* why;
  } cases[] = {
      {"       'file name 1.dat'  1  1.0  2  1e+5   ", ConRowKind::row,
       {"file name 1.dat", "", 1, 1.0, 2, 1e5}, "the quick guide's example row"},
      {"'a.dat'", ConRowKind::row, {"a.dat", "", 0, 1.0, 2, 1.0}, "empty X column counts as 0"},
      {"a.dat 1", ConRowKind::row, {"a.dat", "", 1, 1.0, 2, 1.0}, "column 2 against column 1"},
      {"a.dat /L 1 1.0 3 2.0", ConRowKind::row, {"a.dat", "/L", 1, 1.0, 3, 2.0}, "a view key"},
      {"a.dat x 1 2", ConRowKind::skipped, {}, "an X column that is not a number"},
      {"a.dat 1 abc 5 6", ConRowKind::row, {"a.dat", "", 1, 1.0, 2, 1.0},
       "a bad X multiplier defaults all later fields"},
      {"a.dat,3,2.5,4,q", ConRowKind::row, {"a.dat", "", 3, 2.5, 4, 1.0},
       "commas separate; a bad Y multiplier is 1"},
      {"a.dat 1 1 2 3 more words", ConRowKind::row, {"a.dat", "", 1, 1.0, 2, 3.0},
       "words after the last field are ignored"},
      {"b.dat = 1", ConRowKind::row, {"b.dat=1", "", 0, 1.0, 2, 1.0},
       "\"=\" joins the words beside it"},
      {"", ConRowKind::skipped, {}, "an empty line"},
      {"''  1 2", ConRowKind::skipped, {}, "a name empty after its quotes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh row for each case, so a value parsed by an earlier case cannot pass for a default
    // here.
    ConRow row;
    ASSERT_EQ(parse_con_row(c.line, row), c.kind);
    // For a skipped line only the kind is compared; whatever the parser left in the row's fields
    // is not pinned.
    if (c.kind == ConRowKind::skipped) continue;
    EXPECT_EQ(row.name, c.row.name);
    EXPECT_EQ(row.key, c.row.key);
    EXPECT_EQ(row.x_column, c.row.x_column);
    EXPECT_EQ(row.x_factor, c.row.x_factor);
    EXPECT_EQ(row.y_column, c.row.y_column);
    EXPECT_EQ(row.y_factor, c.row.y_factor);
  }
}

TEST(CurveplotConRows, ConExtensionInAnyCase) {
  EXPECT_TRUE(is_con_file_name("run.con"));
  EXPECT_TRUE(is_con_file_name("RUN.CON"));
  // The name only has to contain the extension at this place, not end with it, so one more letter
  // after ".con" still counts.
  EXPECT_TRUE(is_con_file_name("run.conf"));
  EXPECT_FALSE(is_con_file_name("run.dat"));
  EXPECT_FALSE(is_con_file_name("con"));
  EXPECT_FALSE(is_con_file_name("run.co"));
}

class CurveplotLoading : public testing::ProgramRunDirectory {
 protected:
  CurveplotLoading() : ProgramRunDirectory("") {
    store_.show_message = [this](const std::string& text) { messages_.push_back(text); };
  }
  // A table of six rows of the given number of columns: row k, column c holds 10·c + k.
  static void write_table(const std::string& name, int columns) {
    std::string text = "Title of " + name + "\n";
    // Six rows are one more than the five equal rows a data block needs by default, so these
    // tables load without touching n_sim.
    for (int k = 1; k <= 6; ++k) {
      for (int c = 1; c <= columns; ++c) text.append(" ").append(std::to_string(10 * c + k));
      text += "\n";
    }
    testing::write_text(name, text);
  }
  void take(const std::vector<std::string>& words) {
    // Taking words comes first because it fills the file list that loading then reads. CON files
    // are opened in this step and data files in the next, which fixes the order of their messages.
    takeWords(store_, words);
    loaded_ = loadFiles(store_);
  }
  // Value of curve column c of the store at row k.
  double value(int k, int c) const { return store_.at(k, c); }

  CurveStore store_;
  std::vector<std::string> messages_;
  // Result of the latest take(); a second take() in the same test overwrites it.
  bool loaded_ = false;
};

TEST_F(CurveplotLoading, ConRowsGiveOneScaledCurveEach) {
  write_table("a.dat", 3);
  write_table("b.dat", 4);
  testing::write_text("run.CON",
                      "! two curves\n\n 'a.dat' 1 2.0 3 1e+5 ! column 3\n b.dat x\n"
                      " b.dat /L 1, 1.0, 3, 2.0\n b.dat /LL x\n");
  take({"run.CON"});
  ASSERT_TRUE(loaded_);
  EXPECT_TRUE(messages_.empty());
  ASSERT_EQ(store_.n_files(), 2);
  EXPECT_EQ(store_.view_mode, 7);  // the last row is skipped for its X column after its key
  EXPECT_EQ(store_.n_columns, (std::vector<int>{2, 2}));
  // First columns count from 1 and run on across files: the first file holds columns 1 and 2, so
  // the second starts at 3.
  EXPECT_EQ(store_.first_column, (std::vector<int>{1, 3}));
  EXPECT_EQ(store_.n_points, (std::vector<int>{6, 6}));
  // Row 2 of column 1 was written as 10·1 + 2 = 12 and is scaled by the row's X factor 2.0. The Y
  // values work alike: column 3 gives 32 in row 2 and 36 in row 6.
  EXPECT_EQ(value(2, 1), 2.0 * 12);
  EXPECT_EQ(value(2, 2), 1e5 * 32);
  EXPECT_EQ(value(6, 4), 2.0 * 36);
  EXPECT_EQ(store_.file_titles[0], "Title of a.dat");
  EXPECT_EQ(store_.file_names[1], "b.dat");
}

TEST_F(CurveplotLoading, DataFilesKeysAndColumnLimit) {
  write_table("wide.dat", 48);
  write_table("four.dat", 4);
  write_table("one.dat", 1);
  // The two files ask for 48 + 4 = 52 columns. The second keeps the two that still fit, and the
  // message gives 51, the first total over the limit.
  take({"'wide.dat'", "/**2", "four.dat", "/LL"});
  EXPECT_EQ(store_.view_mode, 7);
  EXPECT_EQ(store_.slots[0].y_power, 2);
  ASSERT_EQ(store_.n_files(), 2);
  EXPECT_EQ(store_.n_columns, (std::vector<int>{48, 2}));
  EXPECT_EQ(store_.n_curve_columns, 50);
  // Curve column 50 is the second column of four.dat, since 48 columns precede it; its row 1 holds
  // 10·2 + 1 = 21.
  EXPECT_EQ(value(1, 50), 21);
  EXPECT_EQ(messages_, (std::vector<std::string>{"-E- 2 Exceeded total number of columns: 51"}));
}

TEST_F(CurveplotLoading, ColumnIndexMessages) {
  write_table("a.dat", 3);
  // The first row names no X column, so it defaults to 0, which is out of range; the second asks
  // for Y column 7 of three. Each file stays in the list with its one valid column.
  testing::write_text("run.con", "'a.dat'\n a.dat 1 1.0 7\n");
  take({"run.con"});
  EXPECT_EQ(store_.n_columns, (std::vector<int>{1, 1}));
  EXPECT_EQ(messages_, (std::vector<std::string>{"-E- X-index out of range in \"a.dat\"",
                                                 "-E- Y-index out of range in \"a.dat\""}));
}

TEST_F(CurveplotLoading, TwentyFiveRowsLoadAndTheTwentySixthIsRefused) {
  write_table("a.dat", 2);
  std::string rows;
  // The same name is repeated on purpose: duplicates are not merged, and each row takes a place of
  // its own.
  for (int i = 0; i < 25; ++i) rows += "a.dat 1\n";
  testing::write_text("full.con", rows);
  testing::write_text("over.con", rows + "a.dat 1\n");
  take({"full.con"});
  EXPECT_EQ(store_.n_files(), 25);
  EXPECT_TRUE(messages_.empty());

  store_ = CurveStore{};
  // The new store has no collecting callback, so it is installed again before any words are taken.
  store_.show_message = [this](const std::string& text) { messages_.push_back(text); };
  take({"over.con", "a.dat"});
  EXPECT_EQ(store_.n_files(), 25);
  // A single message shows that the word after the full CON file was not tried: taking a.dat on a
  // full list gives the "-E- 2" text checked below.
  EXPECT_EQ(messages_, (std::vector<std::string>{"-E- 1 Exceeded max. number of files (25)"}));

  messages_.clear();
  EXPECT_FALSE(takeWord(store_, "a.dat"));
  EXPECT_EQ(messages_, (std::vector<std::string>{"-E- 2 Exceeded max. number of files (25)"}));
}

TEST_F(CurveplotLoading, UnreadableFilesAreNamedAndDropped) {
  write_table("a.dat", 2);
  write_table("c.dat", 2);
  testing::write_text("bad.dat", "no numbers here\n1 2\n");
  take({"a.dat", "missing.dat", "bad.dat", "none.con", "c.dat"});
  ASSERT_TRUE(loaded_);
  EXPECT_EQ(store_.file_names, (std::vector<std::string>{"a.dat", "c.dat"}));
  // Dropped files leave no gap: c.dat follows a.dat directly, at column 3.
  EXPECT_EQ(store_.first_column, (std::vector<int>{1, 3}));
  // The table reader's own message goes to the console before the wrong-format one.
  ASSERT_EQ(messages_.size(), 3u);
  EXPECT_EQ(messages_[0], "CURVEPLOT -E- Cannot open file \"none.con\"");
  EXPECT_EQ(messages_[1], "CURVEPLOT -E- Cannot open file \"missing.dat\"");
  EXPECT_EQ(messages_[2], "CURVEPLOT -E- Wrong data format in \"bad.dat\"");

  store_ = CurveStore{};
  // When no file survives, loading reports failure and the list ends up empty.
  take({"missing.dat"});
  EXPECT_FALSE(loaded_);
  EXPECT_EQ(store_.n_files(), 0);
}

TEST_F(CurveplotLoading, DataBlockNeedsNSimEqualRows) {
  testing::write_text("short.dat", "Four rows\n1 2\n2 3\n3 4\n4 5\n");
  take({"short.dat"});
  EXPECT_FALSE(loaded_);  // four rows are no data block for the default of five
  EXPECT_EQ(messages_, (std::vector<std::string>{"CURVEPLOT -E- Wrong data format in \"short.dat\""}));

  store_ = CurveStore{};
  // Set after the store is replaced, which would reset it, and before take(), because loading uses
  // it to recognize the data block.
  store_.n_sim = 4;
  take({"short.dat"});
  ASSERT_TRUE(loaded_);
  EXPECT_EQ(store_.n_points, (std::vector<int>{4}));
  EXPECT_EQ(store_.file_titles[0], "Four rows");
}

}  // namespace
}  // namespace pelmo::curveplot
