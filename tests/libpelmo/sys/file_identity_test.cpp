// Which names lead to one file, and which files a log question may replace: the guards against
// writing a result or a log over an input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sys/file_identity.hpp"

namespace {

namespace fs = std::filesystem;

// Puts each test in a scratch folder under the system's temporary directory and makes it the
// current directory, so the tests can use short relative names. SetUp and TearDown share the two
// paths: the folder to delete and the directory to return to. The tests build files and links
// there and compare the answers of same_file, input_replaced_by and may_replace_log with tables
// whose last field explains each case.
class FileIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pelmo-file-identity-" + std::to_string(::getpid()));
    // A folder left under the same process id would still hold the links, and creating a link over
    // an existing name throws, so the folder is emptied first.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    // The old directory has to be read before the change, or TearDown would return to the folder
    // it is about to delete.
    saved_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The process leaves the folder before deleting it, so the current directory never names a
    // removed folder.
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }
  fs::path dir_, saved_;
};

TEST_F(FileIdentity, NamesOfOneFile) {
  std::ofstream("data.dat") << "1 2 3\n";
  std::ofstream("other.dat") << "1 2 3\n";
  fs::create_hard_link("data.dat", "hard.dat");
  fs::create_symlink("data.dat", "soft.dat");
  struct Case {
    const char *a, *b;
    bool same;
    const char* why;
  };
  const Case cases[] = {
      {"data.dat", "data.dat", true, "the name itself"},
      {"data.dat", "./data.dat", true, "another spelling"},
      {"data.dat", "sub/../data.dat", true, "through a folder and back"},
      {"data.dat", "hard.dat", true, "a hard link: the same inode"},
      {"soft.dat", "data.dat", true, "a symbolic link is followed"},
      {"data.dat", "other.dat", false, "equal bytes are not one file"},
      {"new.out", "./new.out", true, "two spellings of a file not yet written"},
      {"new.out", "data.dat", false, "a new name leads to no input"},
      {"", "data.dat", false, "a blank name leads to no file"},
  };
  for (const Case& c : cases) EXPECT_EQ(pelmo::same_file(c.a, c.b), c.same) << c.why;
  // The blank entry must match nothing and other.dat has equal bytes but its own inode, so the
  // search has to pass both and give the input's own name, data.dat, not the hard link asked
  // about.
  const std::string inputs[] = {"", "other.dat", "data.dat"};
  EXPECT_EQ(pelmo::input_replaced_by("hard.dat", inputs), "data.dat");
  EXPECT_EQ(pelmo::input_replaced_by("fresh.out", inputs), "");
}

TEST_F(FileIdentity, WhatALogQuestionMayReplace) {
  const std::string head = "  === BEADSHAPE53  started at";
  struct Case {
    std::string content;  // "-" for no file
    bool may;
    const char* why;
  };
  const Case cases[] = {
      {"-", true, "no file: a new log"},
      {"", true, "an empty file holds nothing to lose"},
      {"\n  \n", true, "blank lines only"},
      {"  === BEADSHAPE53  started at         19-Dec-2026 10:00:00\n Mode\n", true,
       "a log of the program"},
      {"\r\n=== BEADSHAPE53  started at 19-Dec-2026\r\n", true,
       "after an empty line, leading blanks and a carriage return aside"},
      {"  === BEADCHAIN Version 2.2i started on 19-Dec-2026\n", false,
       "a log of another program"},
      {"  ####    G N O M   ---   Version 4.6\n", false, "a distance-distribution file"},
      {"ATOM      1  CA  ASP     1       0.000   0.000   0.000\n", false, "a model"},
      {std::string(8000, 'x'), false, "a file without line ends is read only at its head"},
      {"\n\n\n\n\n  === BEADSHAPE53  started at\n", false,
       "the head is looked for in the first lines only"},
  };
  for (const Case& c : cases) {
    // Removing the file makes "-" mean no file wherever that case stands in the table; binary mode
    // keeps the carriage returns as written.
    fs::remove("x.log");
    if (c.content != "-") std::ofstream("x.log", std::ios::binary) << c.content;
    EXPECT_EQ(pelmo::may_replace_log("x.log", head), c.may) << c.why;
  }
  EXPECT_FALSE(pelmo::may_replace_log("sub", head)) << "a folder is no log";
  EXPECT_EQ(pelmo::log_name_refused_text("x.dat"),
            " Error -- the file x.dat exists and is not a log of this program; it is kept");
}

}  // namespace
