// The data set: its start state, the variable-count limits, the count of free variables, the
// length of Hdiag, the message level and the default file names.
#include "quarn/data_set.hpp"

#include <gtest/gtest.h>

namespace pelmo::quarn {
namespace {

TEST(DataSet, StartStateClearsEveryFlag) {
  DataSet data;
  data.iStat.fill(7);
  data.MODEE4 = automatic_mode;
  start_state(data);
  EXPECT_EQ(data.stat(st::message_level), 1);
  EXPECT_EQ(data.stat(st::first_seed), 123);
  EXPECT_EQ(data.stat(st::second_seed), 0);
  EXPECT_EQ(data.MODEE4, interactive_mode);
  for (int k = 1; k <= status_elements; ++k) {
    if (k == st::message_level || k == st::first_seed) continue;
    EXPECT_EQ(data.stat(k), 0) << "element " << k;
  }
  EXPECT_EQ(data.nVar(), 0);
}

TEST(DataSet, VariableCountLimits) {
  DataSet data;
  start_state(data);
  EXPECT_FALSE(set_variable_count(data, 0));
  EXPECT_FALSE(set_variable_count(data, 129));
  EXPECT_EQ(data.nVar(), 0);
  EXPECT_TRUE(set_variable_count(data, 128));
  EXPECT_EQ(data.nVar(), 128);
  data.iFixer.fill(1);
  EXPECT_EQ(count_free_variables(data), 128);  // every vector item uses all of its room
  // One column more than a matrix: the simplex of 128 free variables has 129 vertices.
  EXPECT_EQ(data.Hesse.size(), 128u * 129u);
}

TEST(DataSet, FreeVariablesCountedInElement36) {
  DataSet data;
  start_state(data);
  ASSERT_TRUE(set_variable_count(data, 3));
  data.iFixer[0] = 1;
  data.iFixer[1] = 0;
  data.iFixer[2] = 2;
  data.iFixer[3] = 5;  // beyond nVar: not counted
  EXPECT_EQ(count_free_variables(data), 2);
  EXPECT_EQ(data.stat(st::free_variables), 2);
}

TEST(DataSet, HdiagCarriesTwoNPlusOneEntries) {
  EXPECT_EQ(hdiag_length(3), 7);
  EXPECT_EQ(hdiag_length(max_variables), hdiag_room);
}

TEST(DataSet, MessageLevelTurnsOnStoppingFromThree) {
  DataSet data;
  start_state(data);
  set_message_level(data, 2);
  EXPECT_EQ(data.stat(st::terminal_stopping), 0);
  set_message_level(data, 3);
  EXPECT_EQ(data.stat(st::terminal_stopping), 1);
}

TEST(DataSet, DefaultFileNamesAndComments) {
  DataSet data;
  data.output_file = "my results with a long name beyond thirty-two characters.txt";
  apply_default_file_names(data);
  EXPECT_EQ(data.command_file, "qrncom.txt");
  EXPECT_EQ(data.source_file, "qrninp.txt");
  EXPECT_EQ(data.output_file, "my results with a long name beyond thirty-two characters.txt");
  EXPECT_EQ(data.storage_file, "qrnsav.txt");
  EXPECT_EQ(data.help_file, "C:\\Quarn\\quarn.hlp");
  EXPECT_EQ(status_comment(1), "problem code: 1:19=TEST, 20=USER's");
  EXPECT_EQ(status_comment(36), "number of problem variables to be varied");
  EXPECT_EQ(status_comment(105), "reserved for use in USERF");
  for (int k = 1; k <= status_elements; ++k) EXPECT_LE(status_comment(k).size(), 50u) << k;
}

}  // namespace
}  // namespace pelmo::quarn
