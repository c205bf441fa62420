// File units: round trips of unformatted and direct-access records through files, their byte
// layout (gfortran's 4-byte little-endian counts), backspace and rewind, and the open statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sys/format.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

std::vector<std::byte> bytes_of(std::string_view text) {
  // std::transform, not memcpy: an empty record has no data pointer to copy from.
  std::vector<std::byte> out(text.size());
  std::transform(text.begin(), text.end(), out.begin(),
                 [](char c) { return static_cast<std::byte>(c); });
  return out;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string text_of(const std::vector<std::byte>& record) {
  return std::string(reinterpret_cast<const char*>(record.data()), record.size());
}

TEST(Units, UnformattedRecordsRoundTripAndBackspace) {
  const OpenSpec spec{.status = FileStatus::replace, .form = FileForm::unformatted};
  ASSERT_EQ(open_unit(30, "records.bin", spec), 0);
  EXPECT_EQ(write_unformatted(30, bytes_of("abc")), 0);
  EXPECT_EQ(write_unformatted(30, bytes_of("")), 0);
  double values[2] = {1.5, -2.0};
  EXPECT_EQ(write_unformatted(30, std::as_bytes(std::span(values))), 0);
  EXPECT_EQ(flush_unit(30), 0);
  // gfortran's layout: count, bytes, count, counts little endian
  const std::string expected_start("\x03\0\0\0abc\x03\0\0\0\0\0\0\0\0\0\0\0\x10\0\0\0", 23);
  EXPECT_EQ(file_bytes("records.bin").substr(0, 23), expected_start);
  EXPECT_EQ(file_bytes("records.bin").size(), 23u + 16u + 4u);

  std::vector<std::byte> record;
  EXPECT_EQ(rewind_unit(30), 0);
  EXPECT_EQ(read_unformatted(30, record), 0);
  EXPECT_EQ(text_of(record), "abc");
  EXPECT_EQ(read_unformatted(30, record), 0);
  EXPECT_TRUE(record.empty());
  EXPECT_EQ(read_unformatted(30, record), 0);
  ASSERT_EQ(record.size(), 16u);
  double back[2];
  std::memcpy(back, record.data(), 16);
  EXPECT_EQ(back[0], 1.5);
  EXPECT_EQ(back[1], -2.0);
  EXPECT_EQ(read_unformatted(30, record), io_end_of_file);

  // back over the end, then over the last two records
  EXPECT_EQ(backspace_unit(30), 0);
  EXPECT_EQ(backspace_unit(30), 0);
  EXPECT_EQ(backspace_unit(30), 0);
  EXPECT_EQ(read_unformatted(30, record), 0);
  EXPECT_TRUE(record.empty());
  // a write after a backspace makes its record the last one
  EXPECT_EQ(backspace_unit(30), 0);
  EXPECT_EQ(write_unformatted(30, bytes_of("xy")), 0);
  EXPECT_EQ(rewind_unit(30), 0);
  EXPECT_EQ(read_unformatted(30, record), 0);
  EXPECT_EQ(read_unformatted(30, record), 0);
  EXPECT_EQ(text_of(record), "xy");
  EXPECT_EQ(read_unformatted(30, record), io_end_of_file);
  EXPECT_EQ(write_line(30, "text"), io_wrong_access);
  close_unit(30);

  // a record whose two counts differ is refused
  {
    std::ofstream bad("bad.bin", std::ios::binary);
    bad.write("\x02\0\0\0ab\x03\0\0\0", 10);
  }
  ASSERT_EQ(open_unit(31, "bad.bin",
                      {.status = FileStatus::existing, .form = FileForm::unformatted}),
            0);
  EXPECT_EQ(read_unformatted(31, record), io_bad_record);
  close_unit(31);
}

TEST(Units, DirectAccessRecords) {
  const OpenSpec spec{.status = FileStatus::replace,
                      .access = FileAccess::direct,
                      .form = FileForm::unformatted,
                      .record_length = 8};
  ASSERT_EQ(open_unit(32, "frames.bin", spec), 0);
  EXPECT_EQ(write_direct(32, 3, bytes_of("third")), 0);
  EXPECT_EQ(write_direct(32, 1, bytes_of("first---")), 0);
  EXPECT_EQ(write_direct(32, 2, bytes_of("toolongrecord")), io_bad_record);
  EXPECT_EQ(write_direct(32, 0, bytes_of("x")), io_bad_record);
  std::vector<std::byte> record(8);
  EXPECT_EQ(read_direct(32, 3, record), 0);
  EXPECT_EQ(text_of(record), std::string("third\0\0\0", 8));
  EXPECT_EQ(read_direct(32, 1, record), 0);
  EXPECT_EQ(text_of(record), "first---");
  EXPECT_EQ(read_direct(32, 2, record), 0);  // never written: zero bytes
  EXPECT_EQ(text_of(record), std::string(8, '\0'));
  EXPECT_EQ(read_direct(32, 4, record), io_end_of_file);
  EXPECT_EQ(backspace_unit(32), io_wrong_access);
  close_unit(32);
  EXPECT_EQ(file_bytes("frames.bin").size(), 24u);
  EXPECT_EQ(file_bytes("frames.bin").substr(0, 8), "first---");
  EXPECT_EQ(open_unit(33, "frames.bin", {.access = FileAccess::direct}), io_wrong_access);
}

TEST(Units, FormattedBackspaceRewindAndAppend) {
  ASSERT_EQ(open_unit(34, "lines.txt", {.status = FileStatus::replace}), 0);
  EXPECT_EQ(write_formatted(34, "(I3)", {1, 2, 3}), 0);
  EXPECT_EQ(backspace_unit(34), 0);
  EXPECT_EQ(write_line(34, "  9"), 0);  // replaces the last record
  std::string line;
  EXPECT_EQ(rewind_unit(34), 0);
  EXPECT_EQ(read_line(34, line), 0);
  EXPECT_EQ(line, "  1");
  EXPECT_EQ(read_line(34, line), 0);
  EXPECT_EQ(backspace_unit(34), 0);
  EXPECT_EQ(read_line(34, line), 0);
  EXPECT_EQ(line, "  2");
  EXPECT_EQ(read_line(34, line), 0);
  EXPECT_EQ(line, "  9");
  EXPECT_EQ(read_line(34, line), io_end_of_file);
  EXPECT_EQ(backspace_unit(34), 0);  // over the end only
  EXPECT_EQ(read_line(34, line), io_end_of_file);
  EXPECT_EQ(backspace_unit(34), 0);
  EXPECT_EQ(backspace_unit(34), 0);
  EXPECT_EQ(read_line(34, line), 0);
  EXPECT_EQ(line, "  9");
  // a record left open by "$" is ended before the backspace
  EXPECT_EQ(write_formatted(34, "(' part',$)"), 0);
  EXPECT_EQ(backspace_unit(34), 0);
  EXPECT_EQ(read_line(34, line), 0);
  EXPECT_EQ(line, " part");
  close_unit(34);
  EXPECT_EQ(file_bytes("lines.txt"), "  1\n  2\n  9\n part\n");

  ASSERT_EQ(open_unit(35, "lines.txt", {.position = FilePosition::append}), 0);
  EXPECT_EQ(write_line(35, "end"), 0);
  close_unit(35);
  EXPECT_EQ(file_bytes("lines.txt"), "  1\n  2\n  9\n part\nend\n");
  // "unknown" keeps the file until the first write, which makes it the only record
  ASSERT_EQ(open_unit(36, "lines.txt"), 0);
  EXPECT_EQ(read_line(36, line), 0);
  EXPECT_EQ(line, "  1");
  EXPECT_EQ(write_line(36, "two"), 0);
  close_unit(36);
  EXPECT_EQ(file_bytes("lines.txt"), "  1\ntwo\n");
}

TEST(Units, CloseReportsWhatTheFlushCouldNotWrite) {
  // A full disk shows only when the buffer goes out: close_unit passes it on (it gave 0).
  for (const FileForm form : {FileForm::formatted, FileForm::unformatted}) {
    ASSERT_EQ(open_unit(43, "/dev/full", {.form = form}), 0);
    const int written = form == FileForm::formatted ? write_line(43, "a short record")
                                                    : write_unformatted(43, bytes_of("abc"));
    EXPECT_EQ(written, io_success);  // still in the buffer
    EXPECT_EQ(close_unit(43), ENOSPC);
  }
  // A file read to its end closes without an error.
  std::ofstream("two_lines.txt") << "a\nb\n";
  ASSERT_EQ(open_unit(43, "two_lines.txt", {.status = FileStatus::existing}), 0);
  std::string line;
  while (read_line(43, line) == io_success) {
  }
  EXPECT_EQ(close_unit(43), io_success);
}

TEST(Units, OpenStatusesAndConsole) {
  std::filesystem::remove("absent.txt");
  EXPECT_EQ(open_unit(40, "absent.txt", {.status = FileStatus::existing}), io_file_missing);
  EXPECT_EQ(open_unit(40, "absent.txt", {.read_only = true}), io_file_missing);
  EXPECT_FALSE(unit_is_open(40));
  ASSERT_EQ(open_unit(40, "fresh.txt", {.status = FileStatus::replace}), 0);
  EXPECT_EQ(unit_file_name(40), "fresh.txt");
  close_unit(40);
  EXPECT_EQ(open_unit(40, "fresh.txt", {.status = FileStatus::fresh}), io_file_exists);
  EXPECT_EQ(write_line(41, "x"), io_unit_not_open);

  ASSERT_EQ(open_unit(42, "", {.status = FileStatus::scratch}), 0);
  const std::string scratch = unit_file_name(42);
  EXPECT_TRUE(std::filesystem::exists(scratch));
  EXPECT_EQ(write_line(42, "temp"), 0);
  close_unit(42);
  EXPECT_FALSE(std::filesystem::exists(scratch));

  std::istringstream in("answer\n");
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  EXPECT_EQ(write_line(0, "zero"), 0);
  EXPECT_EQ(write_line(-3, "negative"), 0);
  EXPECT_EQ(write_line(5, "five"), 0);
  std::string line;
  EXPECT_EQ(read_line(5, line), 0);
  EXPECT_EQ(line, "answer");
  EXPECT_EQ(read_line(5, line), io_end_of_file);
  EXPECT_EQ(out.str(), "zero\nnegative\nfive\n");
}

}  // namespace
}  // namespace pelmo
