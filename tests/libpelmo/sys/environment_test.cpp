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

}  // namespace
}  // namespace pelmo
