// The environment reader: trailing blanks, the caller's length, missing and blank names.
#include "sys/environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pelmo {
namespace {

TEST(Environment, ValueTrimmedAndCutToTheLength) {
  setenv("PELMO_TEST_ENVGET", "abcdef   ", 1);
  EXPECT_EQ(envget("PELMO_TEST_ENVGET  ", 4), "abcd");
  EXPECT_EQ(envget("PELMO_TEST_ENVGET", 100), "abcdef");
  EXPECT_EQ(envget("", 10), "");
  EXPECT_EQ(envget("PELMO_TEST_UNSET_VARIABLE", 10), "");
  unsetenv("PELMO_TEST_ENVGET");
}

// The fixed-length copy keeps the caller's length and the value's own blanks; the name ends at
// its first blank.
TEST(Environment, FixedLengthCopy) {
  setenv("PELMO_TEST_GETENV", " a b   ", 1);
  struct Row {
    std::size_t length;
    const char* name;
    const char* expected;
  } rows[] = {
      {10, "PELMO_TEST_GETENV", " a b      "},    // padded to the length
      {3, "  PELMO_TEST_GETENV  ", " a "},         // cut, name trimmed
      {6, "PELMO_TEST_GETENV HOME", " a b  "},     // the name ends at its first blank
      {4, "PELMO_TEST_UNSET_VARIABLE", "    "},    // missing: blank
      {4, "   ", "    "},                          // blank name: blank
  };
  for (const Row& row : rows) {
    std::string value(row.length, 'x');
    s_getenv(value, row.name);
    EXPECT_EQ(value, row.expected) << row.name;
  }
  unsetenv("PELMO_TEST_GETENV");
}

}  // namespace
}  // namespace pelmo
