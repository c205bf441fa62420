// The system block of both platforms, the help-file path, messages and the exit statuses of
// the program frame.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sys/failure.hpp"
#include "sys/messages.hpp"
#include "sys/output_check.hpp"
#include "sys/program_frame.hpp"
#include "sys/status_file.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

TEST(SystemBlock, UnixValues) {
  SystemBlock block;
  fill_sysinf_unix(block);
  EXPECT_EQ(block.inUnit, 5);
  EXPECT_EQ(block.outUnit, 6);
  EXPECT_EQ(block.screenW, 80);
  EXPECT_EQ(block.screenH, 25);
  EXPECT_EQ(block.sysInt5, 60);
  EXPECT_EQ(block.sysInt6, 0);
  EXPECT_EQ(block.sysInt7, 0);
  EXPECT_EQ(block.maxSpecLen, 250);
  EXPECT_EQ(block.maxNameLen, 250);
  EXPECT_EQ(block.osName, "UNIX            ");
  EXPECT_EQ(block.fsName, "UNIX            ");
  EXPECT_EQ(block.cpuName, "x86_64          ");
  EXPECT_EQ(block.suiteTitle.size(), 256u);
  EXPECT_EQ(block.suiteTitle.substr(0, 14), ". PELMO TOOLS ");
}

TEST(SystemBlock, WindowsTableRows) {
  struct Row {
    const char* os;
    const char* fs;
    int w, h, spec, name;
  };
  const Row rows[] = {
      {"MS_DOS", "FAT32", 80, 25, 12, 8},   {"OS_2", "FAT", 80, 25, 128, 128},
      {"WIN_NT", "FAT32", 80, 48, 255, 255}, {"WIN_9X", "FAT32", 80, 48, 125, 125},
      {"UNIX", "UNIX", 128, 50, 255, 255},  {"VMS", "VMS", 80, 25, 127, 127},
      {"BEOS", "FAT32", 80, 50, 255, 255},
  };
  for (const Row& row : rows) {
    SystemBlock block;
    block.osName = std::string(row.os) + std::string(16 - std::string(row.os).size(), ' ');
    fill_sysinf_by_os_word(block);
    EXPECT_EQ(block.fsName.substr(0, std::string(row.fs).size()), row.fs) << row.os;
    EXPECT_EQ(block.screenW, row.w) << row.os;
    EXPECT_EQ(block.screenH, row.h) << row.os;
    EXPECT_EQ(block.maxSpecLen, row.spec) << row.os;
    EXPECT_EQ(block.maxNameLen, row.name) << row.os;
  }
  SystemBlock windows;
  fill_sysinf_windows(windows);
  EXPECT_EQ(windows.osName, "WIN_NT          ");
  EXPECT_EQ(windows.cpuName, "x86             ");
  EXPECT_EQ(windows.sysInt6, 33);
  EXPECT_EQ(windows.sysInt7, 34);
  EXPECT_EQ(windows.screenH, 48);
}

TEST(SystemBlock, HelpFilePath) {
  EXPECT_EQ(help_file_path("PDIS", ""), "c:\\Pelmo\\pdis.txt");
  EXPECT_EQ(help_file_path("curvedesk", "  D:\\Suite  "), "D:\\Suite\\Doc\\Curvedesk\\curvedesk.txt");
}

TEST(Messages, StatusCodeTextAndErrorLine) {
  std::string text(40, ' ');
  int length = 0;
  EXPECT_EQ(s_error(5, text, length), 15);
  EXPECT_EQ(text.substr(0, 15), "Error code: {5}");
  EXPECT_EQ(s_error(-1, text, length), 16);
  EXPECT_EQ(length, 16);
  EXPECT_EQ(io_error_line("I05RSL", 5), "I05RSL ---E- Error code: {5}.");
  EXPECT_EQ(io_error_line("ABCDEFGH", 2), "ABCDEFGH -E- Error code: {2}.");
  std::string short_text(8, ' ');
  s_error(123, short_text, length);
  EXPECT_EQ(short_text, "Error co");
}

TEST(Messages, LeadingBlankAndLimits) {
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    i05mes("ABC -E- text   ");
    i05mes("");
    EXPECT_EQ(i05mes2(std::string(100, 'x')), 0);
  }
  EXPECT_EQ(out.str(), " ABC -E- text\n\n " + std::string(79, 'x') + "\n");
}

TEST(ProgramFrame, ExitStatuses) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  EXPECT_EQ(exit_status_of([] {}), 0);
  EXPECT_EQ(exit_status_of([] { throw InputEnded(); }), 0);
  EXPECT_EQ(exit_status_of([] { fail(" FATAL ERROR"); }), 1);
  EXPECT_EQ(out.str(), " FATAL ERROR\n");
}

// A run that ends at the end of its input keeps its logs whole: one that cannot be written
// whole fails the run, as at a normal end.
TEST(ProgramFrame, EndOfInputClosesTheLogsChecked) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  const auto log_then_end = [](const std::string& name) {
    return [name] {
      if (open_unit(71, name, {.role = FileRole::log}) != 0) fail(" no log");
      write_line(71, "=== run started");
      throw InputEnded();
    };
  };
  EXPECT_EQ(exit_status_of(log_then_end("/dev/full")), 1);
  EXPECT_EQ(out.str(), " --F- Cannot write the file /dev/full: No space left on device\n");
  EXPECT_EQ(exit_status_of(log_then_end("frame_run.log")), 0);
  std::ifstream log("frame_run.log");
  std::string line;
  EXPECT_TRUE(std::getline(log, line));
  EXPECT_EQ(line, "=== run started");
  log.close();
  std::remove("frame_run.log");
}

// A plain file that could not be written, whose status the program let pass, fails the run at
// its end, whether it ends normally or at the end of its input, with the file's name; the next
// run starts with every file written; a normal status file is not written over it.
TEST(ProgramFrame, AFileTheRunCouldNotWriteFailsIt) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  const auto write_then = [](bool input_ends) {
    return [input_ends] {
      if (open_unit(72, "/dev/full", {}) != 0) fail(" no file");
      write_line(72, "a record");
      close_unit(72);  // its status let pass
      if (!input_ends && write_normal_status("frame_run.err")) fail(" a normal status written");
      if (input_ends) throw InputEnded();
    };
  };
  for (const bool input_ends : {false, true}) {
    out.str("");
    EXPECT_EQ(exit_status_of(write_then(input_ends)), 1) << input_ends;
    EXPECT_EQ(out.str(), " --F- Cannot write the file /dev/full: No space left on device\n")
        << input_ends;
    EXPECT_FALSE(std::ifstream("frame_run.err")) << input_ends;
  }
  out.str("");
  EXPECT_EQ(exit_status_of([] {}), 0);
  EXPECT_EQ(out.str(), "");
}

// An allocation that cannot be met ends the run like a fatal stop, with the program's own
// words where it names them; the run's other ends are unchanged by the text.
TEST(ProgramFrame, ExhaustedMemoryStopsWithItsText) {
  struct Row {
    std::function<void()> body;
    std::string_view message;  // the program's out-of-memory text
    int status;
    std::string screen;
    const char* why;
  };
  const auto huge_vector = [] {
    std::vector<double> values;
    values.resize(values.max_size() + 1);  // std::length_error: past what a vector can hold
  };
  const Row rows[] = {
      {[] { throw std::bad_alloc(); }, out_of_memory_text, 1, "Out of memory\n",
       "the suite's default text"},
      {[] { throw std::bad_alloc(); }, "Memory allocation failed", 1,
       "Memory allocation failed\n", "a program's own text"},
      {huge_vector, out_of_memory_text, 1, "Out of memory\n", "a size no vector can hold"},
      {[] { fail(" FATAL ERROR"); }, "Memory allocation failed", 1, " FATAL ERROR\n",
       "other stops keep their text"},
      {[] { throw InputEnded(); }, "Memory allocation failed", 0, "", "end of input"},
  };
  for (const Row& row : rows) {
    std::istringstream in;
    std::ostringstream out, err;
    ConsoleRedirect redirect(in, out, err);
    EXPECT_EQ(exit_status_of(row.body, row.message), row.status) << row.why;
    EXPECT_EQ(out.str(), row.screen) << row.why;
    EXPECT_EQ(err.str(), "") << row.why;
  }
}

// Standard output that did not reach its file turns any end into status 1, with one line on
// the error stream; /dev/full refuses every write with ENOSPC.
TEST(ProgramFrame, UnwrittenStandardOutputFailsTheRun) {
  struct Row {
    std::function<void()> body;
    int status;
    const char* why;
  };
  const Row rows[] = {
      {[] { say(" Dmax = 95."); }, 1, "a normal end"},
      {[] {
         say(" Log file name :");
         throw InputEnded();
       },
       1, "end of input"},
      {[] { fail(" FATAL ERROR"); }, 1, "a fatal stop"},
  };
  for (const Row& row : rows) {
    std::istringstream in;
    std::ofstream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    std::ostringstream err;
    ConsoleRedirect redirect(in, full, err);
    EXPECT_EQ(exit_status_of(row.body), row.status) << row.why;
    EXPECT_EQ(err.str(), "Error: standard output: No space left on device\n") << row.why;
  }
  // A write that failed long before the end is still found there; its reason went with the
  // bytes the stream dropped, so the line names the failure alone.
  std::ofstream full("/dev/full");
  full << std::string(1 << 16, 'x');  // more than the buffer: the write fails at once
  full.flush();
  ASSERT_TRUE(full.fail());
  errno = 0;
  std::ostringstream err;
  EXPECT_FALSE(output_written(full, "results.txt", err));
  EXPECT_EQ(err.str(), "Error: results.txt: write error\n");
  std::ostringstream good;
  good << "fine";
  EXPECT_TRUE(output_written(good, "results.txt", err));
}

}  // namespace
}  // namespace pelmo
