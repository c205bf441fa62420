// The element editor of LOAD on a 3-element xStart and a 2 x 2 matrix: all elements, ranges
// in either order, single elements, indices out of bounds, and the questions at the terminal.
#include "quarn/array_editor.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "quarn/configuration.hpp"

namespace pelmo::quarn {
namespace {

// The levels of a LOAD line; the value words start at level 4.
std::vector<std::string> load_levels(std::vector<std::string> values) {
  std::vector<std::string> words = {"LOAD", "TERMINAL", "XSTART"};
  for (std::string& v : values) words.push_back(v);
  // The editor is given the size of the level list as the word count.
  const int count = 6;
  words.resize(6);
  for (std::string& w : words) w.resize(32, ' ');
  words.push_back(std::to_string(count));  // the word count, taken off by edit_x_start
  return words;
}

struct Edited {
  std::array<double, 3> x{};
  int status = -9;
  int changed = 0;
  testing::ConsoleRun run;
};

Edited edit_x_start(std::vector<std::string> values, const std::string& answers = "",
                    int mode = 0) {
  std::vector<std::string> words = load_levels(std::move(values));
  const int count = std::stoi(words.back());
  words.pop_back();
  Edited e;
  e.x = {1, 1, 1};
  EditSource source;
  source.operation_mode = mode;
  e.run = testing::run_with_answers(answers, [&] {
    i5lra2(e.x, 3, 3, 1, "xStart", words, count, 4, " ,;", 1, source, e.changed, e.status);
  });
  return e;
}

TEST(ArrayEditor, AllElementsAndRanges) {
  struct Case {
    std::vector<std::string> values;
    std::array<double, 3> x;
  };
  const std::vector<Case> cases = {
      {{"ALL", "2.5"}, {2.5, 2.5, 2.5}},
      {{"2:3", "0"}, {1, 0, 0}},
      {{"3:2", "0"}, {1, 0, 0}},
      {{":2", "4"}, {4, 4, 1}},
      {{"(2:)", "4"}, {1, 4, 4}},
      {{"2:9", "5"}, {1, 5, 5}},  // the last row limited to the row count
      {{"2", "-1.5"}, {1, -1.5, 1}},
      {{"ALL", "EXIT"}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    const Edited e = edit_x_start(c.values);
    EXPECT_EQ(e.status, edit_done) << c.values[0];
    EXPECT_EQ(e.x, c.x) << c.values[0] << " " << c.values[1];
  }
}

TEST(ArrayEditor, IndicesOutOfBounds) {
  for (const char* row : {"0", "4"}) {
    const Edited e = edit_x_start({row, "1"});
    EXPECT_EQ(e.status, edit_fault);
    EXPECT_EQ(e.run.screen, " I5LRA2 -E- INDEX IS OUTSIDE OF BOUNDS!\n");
  }
  const Edited range = edit_x_start({"4:5", "1"});
  EXPECT_EQ(range.status, edit_fault);
  std::array<int, 3> fixer = {1, 1, 1};
  std::vector<std::string> words = load_levels({"0", "1"});
  words.pop_back();
  int changed = 0, status = 0;
  const std::string screen = testing::console_text_of([&] {
    i5lia2(fixer, 3, 3, 1, "iFixer", words, 5, 4, " ,;", 1, EditSource{}, changed, status);
  });
  EXPECT_EQ(screen, " I5LIA2 -E- INDEX IS OUTSIDE OF DIMENSION BOUNDS!\n");
  // In automatic mode no value words mean ALL: a defined item stays as it is.
  EXPECT_EQ(edit_x_start({"", ""}, "", 1).status, edit_done);
}

TEST(ArrayEditor, QuestionsAtTheTerminal) {
  preset_system_block();
  Edited e = edit_x_start({}, "3\n7.5\n");
  EXPECT_EQ(e.status, edit_done);
  EXPECT_EQ(e.x, (std::array<double, 3>{1, 1, 7.5}));
  EXPECT_NE(e.run.screen.find(" Enter the number of the element of \"xStart\""), std::string::npos);
  EXPECT_NE(e.run.screen.find("Value of the element xStart(3)?"), std::string::npos);
  EXPECT_NE(e.run.screen.find("< 1.00000 >"), std::string::npos) << e.run.screen;
  e = edit_x_start({}, "3\n\n");  // a blank answer leaves the vector as it was
  EXPECT_EQ(e.status, edit_done);
  EXPECT_EQ(e.x, (std::array<double, 3>{1, 1, 1}));
  EXPECT_EQ(e.changed, 0);
}

TEST(ArrayEditor, ShapesAndMatrixElements) {
  std::array<double, 4> m = {0, 0, 0, 0};
  std::vector<std::string> words = {"LOAD", "FILE", "HESSE", "2", "1", "9"};
  for (std::string& w : words) w.resize(32, ' ');
  int changed = 0, status = 0;
  i5lra2(m, 2, 2, 2, "Hesse", words, 6, 4, " ,;", 1, EditSource{}, changed, status);
  EXPECT_EQ(status, edit_done);
  EXPECT_EQ(m[1], 9);  // element (2, 1)
  const std::string screen = testing::console_text_of([&] {
    i5lra2(m, 1, 2, 2, "Hesse", words, 6, 4, " ,;", 1, EditSource{}, changed, status);
  });
  EXPECT_EQ(screen, " I5LRA2 -E- WRONG ARRAY DIMENSIONS!\n");
}

}  // namespace
}  // namespace pelmo::quarn
