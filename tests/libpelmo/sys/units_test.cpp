// File units: round trips of unformatted and direct-access records through files, their byte
// layout (gfortran's 4-byte little-endian counts), backspace and rewind, the open statuses, and
// the log and result files whose failed writes stop the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sys/directory.hpp"
#include "sys/failure.hpp"
#include "sys/format.hpp"
#include "sys/run_cleanup.hpp"
#include "sys/run_inputs.hpp"
#include "sys/units.hpp"
#include "write_faults.hpp"
#include "failure_text.hpp"  // for failure_of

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
  // The file is written beside its name until its close (it is written anew): the bytes are
  // checked after a first close, and the unit opened again on them.
  ASSERT_EQ(close_unit(30), 0);
  // gfortran's layout: count, bytes, count, counts little endian
  const std::string expected_start("\x03\0\0\0abc\x03\0\0\0\0\0\0\0\0\0\0\0\x10\0\0\0", 23);
  EXPECT_EQ(file_bytes("records.bin").substr(0, 23), expected_start);
  EXPECT_EQ(file_bytes("records.bin").size(), 23u + 16u + 4u);
  ASSERT_EQ(open_unit(30, "records.bin", {.status = FileStatus::existing, .form = FileForm::unformatted}), 0);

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

TEST(Units, RemainingRecordsInOneBlockByOneOrSeveralThreads) {
  // A file of some megabytes after two records read singly: the rest comes as one block,
  // byte for byte, whether one thread reads it or several read parts of it side by side, and
  // the unit is left at the end, from where a step back reads the same records again.
  std::string text = "first\nsecond\r\n";
  const std::size_t head = text.size();
  for (int k = 0; text.size() < (std::size_t{5} << 20) / 2; ++k) {
    text += "ATOM  " + std::to_string(k * 7919 % 100003) +
            std::string(static_cast<std::size_t>(k % 70), '*') + (k % 5 == 0 ? "\r\n" : "\n");
  }
  text += "no end";
  std::ofstream("block.txt", std::ios::binary) << text;
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    ASSERT_EQ(open_unit(37, "block.txt", {.status = FileStatus::existing}), 0);
    std::string line, block = "kept buffer";
    ASSERT_EQ(read_line(37, line), 0);
    ASSERT_EQ(read_line(37, line), 0);
    EXPECT_EQ(line, "second");
    ASSERT_EQ(read_remaining_records(37, block, threads), io_success);
    EXPECT_TRUE(block == text.substr(head)) << block.size() << " of " << text.size() - head;
    EXPECT_EQ(read_line(37, line), io_end_of_file);
    EXPECT_EQ(unread_bytes(37, 20), io_success);
    ASSERT_EQ(read_line(37, line), 0);
    const std::size_t last = text.rfind('\n', text.size() - 7);
    EXPECT_EQ(line, text.substr(text.size() - 20, last - (text.size() - 20)));
    close_unit(37);
  }
  std::filesystem::remove("block.txt");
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

// Files of this process may not grow past a size while it lives (a full disk that binds
// root too); SIGXFSZ is ignored meanwhile, so that the write fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    saved_signal_ = signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, saved_signal_);
  }

 private:
  rlimit saved_{};
  sighandler_t saved_signal_ = SIG_DFL;
};

using testing::failure_of;

// A folder of its own for the result-file cases, entered and removed with the object.
class ResultFolder {
 public:
  ResultFolder() : saved_(std::filesystem::current_path()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = saved_ / (std::string("results_") + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
  }
  ~ResultFolder() {
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(folder_);
  }

 private:
  std::filesystem::path saved_, folder_;
};

const OpenSpec result_spec{.status = FileStatus::replace, .role = FileRole::result};

TEST(UnitResults, AResultTakesItsNameOnlyWhenWrittenWhole) {
  ResultFolder folder;
  std::ofstream("model.pdb") << "the earlier model\n";
  // Written whole: the name holds the new bytes, nothing else is left in the folder.
  ASSERT_EQ(open_unit(50, "model.pdb", result_spec), 0);
  EXPECT_EQ(write_line(50, "ATOM 1"), 0);
  EXPECT_EQ(file_bytes("model.pdb"), "the earlier model\n") << "not yet closed";
  EXPECT_EQ(close_unit(50), 0);
  EXPECT_EQ(testing::folder_files(), (std::map<std::string, std::string>{{"model.pdb", "ATOM 1\n"}}));

  // Cut short by a full disk: the run stops naming the file, the earlier file stands as it was.
  const std::string line(1000, 'x');
  std::string message;
  {
    FileSizeLimit limit(4096);
    ASSERT_EQ(open_unit(50, "model.pdb", result_spec), 0);
    message = failure_of([&] {
      for (int i = 0; i < 100; ++i) write_line(50, line);
      close_unit(50);
    });
  }
  EXPECT_EQ(message, " --F- Cannot write the file model.pdb: File too large");
  EXPECT_FALSE(unit_is_open(50));
  EXPECT_EQ(testing::folder_files(), (std::map<std::string, std::string>{{"model.pdb", "ATOM 1\n"}}));

  // The same cut in the last buffer, seen only at the close.
  {
    FileSizeLimit limit(4096);
    ASSERT_EQ(open_unit(50, "fit.fir", result_spec), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(write_line(50, line), 0);
    message = failure_of([&] { close_unit(50); });
  }
  EXPECT_EQ(message, " --F- Cannot write the file fit.fir: File too large");
  EXPECT_EQ(testing::folder_files().size(), 1u) << "no fit.fir, no temporary";
}

// A plain file that its open empties or makes, or whose first write rewrites it from its start,
// is written beside its name too: a full disk leaves the earlier file as it was (the failure
// stays a status for the caller), and the run keeps the file for its end, which it fails.
TEST(UnitResults, APlainFileWrittenAnewKeepsTheEarlierOneOnAFullDisk) {
  ResultFolder folder;
  const std::string line(1000, 'x');
  struct Case {
    const char* what;
    std::string name;
    OpenSpec spec;
  };
  const Case cases[] = {
      {"replace", "model.pdb", {.status = FileStatus::replace}},
      {"unknown, kept", "model.pdb", {.status = FileStatus::unknown}},
      {"unknown, made", "absent.pdb", {.status = FileStatus::unknown}},
      {"new", "absent.pdb", {.status = FileStatus::fresh}},
  };
  for (const Case& c : cases) {
    std::ofstream("model.pdb") << "the earlier model\n";
    forget_unwritten_files();
    int closed = io_success;
    {
      FileSizeLimit limit(4096);
      ASSERT_EQ(open_unit(50, c.name, c.spec), 0) << c.what;
      for (int i = 0; i < 5; ++i) write_line(50, line);
      EXPECT_EQ(file_bytes("model.pdb"), "the earlier model\n") << c.what << ": not yet closed";
      closed = close_unit(50);
    }
    EXPECT_EQ(closed, EFBIG) << c.what;
    EXPECT_EQ(testing::folder_files(),
              (std::map<std::string, std::string>{{"model.pdb", "the earlier model\n"}}))
        << c.what << ": the earlier file, no cut one, no temporary";
    EXPECT_EQ(unwritten_file_text(), " --F- Cannot write the file " + c.name + ": File too large")
        << c.what;
    EXPECT_EQ(failure_of(stop_if_a_file_was_not_written), unwritten_file_text()) << c.what;
  }
  // Written whole, each takes its name; a file read first is updated in place.
  forget_unwritten_files();
  ASSERT_EQ(open_unit(50, "model.pdb", {.status = FileStatus::unknown}), 0);
  EXPECT_EQ(write_line(50, "ATOM 1"), 0);
  EXPECT_EQ(close_unit(50), 0);
  EXPECT_EQ(file_bytes("model.pdb"), "ATOM 1\n");
  ASSERT_EQ(open_unit(50, "model.pdb", {.status = FileStatus::unknown}), 0);
  std::string first;
  EXPECT_EQ(read_line(50, first), 0);
  EXPECT_EQ(write_line(50, "ATOM 2"), 0);
  EXPECT_EQ(flush_unit(50), 0);
  EXPECT_EQ(file_bytes("model.pdb"), "ATOM 1\nATOM 2\n") << "written in place";
  EXPECT_EQ(close_unit(50), 0);
  EXPECT_EQ(unwritten_file_text(), "");
  EXPECT_NO_THROW(stop_if_a_file_was_not_written());
}

// Results that close while a hold lives take their names at its publish, all or none: a name
// that leads to a file the run read after the result was written (a link to the data named
// later) stops the run there and keeps that file; without a publish nothing is left.
TEST(UnitResults, HeldResultsTakeTheirNamesAtThePublish) {
  ResultFolder folder;
  std::ofstream("data.dat") << "the data\n";
  std::filesystem::create_symlink("data.dat", "model.sav");
  const auto write_two = [] {
    for (const char* name : {"model.flm", "model.sav"}) {
      ASSERT_EQ(open_unit(50, name, {.status = FileStatus::replace}), 0);
      EXPECT_EQ(write_line(50, name), 0);
      EXPECT_EQ(close_unit(50), 0);
    }
  };
  {
    ResultsHeld held;
    write_two();
    EXPECT_FALSE(std::filesystem::exists("model.flm")) << "held";
    note_run_input("data.dat");  // the data, named after the results were written
    EXPECT_EQ(failure_of([&] { held.publish(); }),
              " Error -- output file model.sav would replace the input file data.dat");
  }
  EXPECT_EQ(testing::folder_files(),
            (std::map<std::string, std::string>{{"data.dat", "the data\n"}}));
  EXPECT_TRUE(std::filesystem::is_symlink("model.sav"));
  std::filesystem::remove("model.sav");
  {
    ResultsHeld held;
    write_two();
  }
  EXPECT_EQ(testing::folder_files().size(), 1u) << "a hold never published leaves nothing";
  {
    ResultsHeld held;
    write_two();
    held.publish();
  }
  EXPECT_EQ(file_bytes("model.flm"), "model.flm\n");
  EXPECT_EQ(file_bytes("model.sav"), "model.sav\n");
  forget_run_files();
}

TEST(UnitResults, DevicesLinksAndFoldersThatAreFiles) {
  ResultFolder folder;
  // /dev/full is written in place (its name is never replaced, nor deleted by a discard).
  for (const FileRole role : {FileRole::log, FileRole::result}) {
    ASSERT_EQ(open_unit(51, "/dev/full", {.role = role}), 0);
    EXPECT_EQ(write_line(51, "a short record"), 0);  // still in the buffer
    EXPECT_EQ(failure_of([] { close_unit(51); }),
              " --F- Cannot write the file /dev/full: No space left on device");
    ASSERT_EQ(open_unit(51, "/dev/full", {.role = role}), 0);
    discard_unit(51);
    struct stat device {};
    ASSERT_EQ(stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
  }
  // A link keeps naming its file, which takes the result.
  std::ofstream("target.out") << "old\n";
  std::filesystem::create_symlink("target.out", "link.out");
  ASSERT_EQ(open_unit(51, "link.out", result_spec), 0);
  write_line(51, "new");
  close_unit(51);
  EXPECT_TRUE(std::filesystem::is_symlink("link.out"));
  EXPECT_EQ(file_bytes("target.out"), "new\n");
  // A name inside a "folder" that is a file cannot be opened: a status, as for any open.
  EXPECT_EQ(open_unit(51, "target.out/x.out", result_spec), ENOTDIR);
  EXPECT_EQ(testing::folder_files(), (std::map<std::string, std::string>{{"target.out", "new\n"}}));
}

TEST(UnitResults, StopsDiscardsAndPublishedParts) {
  ResultFolder folder;
  // A run that stops leaves no part of an unfinished result, nor its temporary.
  ASSERT_EQ(open_unit(52, "a.out", result_spec), 0);
  ASSERT_EQ(open_unit(53, "b.out", result_spec), 0);
  write_line(52, "half");
  discard_unit(52);
  write_line(53, "half");
  discard_open_units();
  EXPECT_TRUE(testing::folder_files().empty());

  // A published part stands under the name; what follows reaches it only at the next publish.
  ASSERT_EQ(open_unit(52, "jobs.out", result_spec), 0);
  write_line(52, "job 1");
  publish_unit(52);
  EXPECT_EQ(file_bytes("jobs.out"), "job 1\n");
  write_line(52, "job 2, cut");
  discard_unit(52);
  EXPECT_EQ(testing::folder_files(), (std::map<std::string, std::string>{{"jobs.out", "job 1\n"}}));
  ASSERT_EQ(open_unit(52, "jobs.out", result_spec), 0);
  write_line(52, "job 1");
  publish_unit(52);
  write_line(52, "job 2");
  close_all_units();
  EXPECT_EQ(testing::folder_files(),
            (std::map<std::string, std::string>{{"jobs.out", "job 1\njob 2\n"}}));

  // Lines written as a whole result; a folder that is a file stops the run with the name.
  write_result_lines("list.txt", {"a.pdb", "b.pdb"});
  EXPECT_EQ(file_bytes("list.txt"), "a.pdb\nb.pdb\n");
  EXPECT_EQ(failure_of([] { write_result_lines("list.txt/x", {"a"}); }),
            " --F- Cannot write the file list.txt/x: Not a directory");
  // A plain unit still reports a failed write as a status and lets the caller act.
  ASSERT_EQ(open_unit(54, "/dev/full"), 0);
  write_line(54, "x");
  EXPECT_EQ(close_unit(54), ENOSPC);
}

TEST(UnitResults, LinksPlantedForTemporaryNamesRedirectNothing) {
  ResultFolder folder;
  // Another user of a shared folder plants links under every name this process could pick for
  // a temporary the old way (.pelmo-<pid>-<n>.part): none may be followed.
  std::filesystem::create_directory("elsewhere");
  std::ofstream("elsewhere/victim") << "not yours\n";
  const std::string victim = std::filesystem::absolute("elsewhere/victim").string();
  for (int n = 0; n < 4000; ++n) {
    std::filesystem::create_symlink(
        victim, ".pelmo-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".part");
  }
  for (int k = 0; k < 3; ++k) write_result_lines("lys.out", {"result " + std::to_string(k)});
  ASSERT_EQ(open_unit(55, "jobs.out", result_spec), 0);
  write_line(55, "job 1");
  publish_unit(55);
  close_unit(55);
  EXPECT_EQ(file_bytes("elsewhere/victim"), "not yours\n");
  EXPECT_EQ(file_bytes("lys.out"), "result 2\n");
  EXPECT_EQ(file_bytes("jobs.out"), "job 1\n");
}

TEST(UnitResults, AReplacedResultKeepsItsModeAndANewOneFollowsTheMask) {
  ResultFolder folder;
  std::ofstream("lys.out") << "old\n";
  std::filesystem::permissions("lys.out", std::filesystem::perms(0600));
  write_result_lines("lys.out", {"new"});
  struct stat info {};
  ASSERT_EQ(stat("lys.out", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // A published part and the rest of the result keep it as well.
  std::filesystem::permissions("lys.out", std::filesystem::perms(0640));
  ASSERT_EQ(open_unit(56, "lys.out", result_spec), 0);
  write_line(56, "part 1");
  publish_unit(56);
  write_line(56, "part 2");
  close_unit(56);
  ASSERT_EQ(stat("lys.out", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  const mode_t mask = umask(022);
  write_result_lines("fresh.out", {"x"});
  umask(mask);
  ASSERT_EQ(stat("fresh.out", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// Reads the first line of `path` on a unit of its own, as a program reads an input.
void read_as_input(const std::string& path) {
  std::string line;
  ASSERT_EQ(open_unit(57, path, {.status = FileStatus::existing}), 0);
  read_line(57, line);
  close_unit(57);
}

TEST(UnitResults, NoWriteReplacesAnInputOfTheRun) {
  ResultFolder folder;
  forget_run_files();
  std::ofstream("m1.pdb") << "ATOM reference\n";
  std::filesystem::create_symlink("m1.pdb", "soft.pdb");
  std::filesystem::create_hard_link("m1.pdb", "hard.pdb");
  read_as_input("m1.pdb");
  const std::string refusal = " Error -- output file %s would replace the input file m1.pdb";
  struct Case {
    std::string name;
    OpenSpec spec;
  };
  const Case cases[] = {
      {"m1.pdb", result_spec},
      {"./m1.pdb", {.status = FileStatus::replace}},
      {"soft.pdb", result_spec},
      {"hard.pdb", {.status = FileStatus::unknown, .role = FileRole::result}},
      {"hard.pdb", {}},
      {"m1.pdb", {.status = FileStatus::existing, .role = FileRole::log}},
  };
  for (const Case& c : cases) {
    std::string expected = refusal;
    expected.replace(expected.find("%s"), 2, c.name);
    EXPECT_EQ(failure_of([&] {
                if (open_unit(58, c.name, c.spec) == 0) write_line(58, "moved model");
              }),
              expected)
        << c.name;
    discard_open_units();
  }
  EXPECT_EQ(failure_of([] { write_result_lines("soft.pdb", {"x"}); }),
            " Error -- output file soft.pdb would replace the input file m1.pdb");
  EXPECT_EQ(file_bytes("m1.pdb"), "ATOM reference\n");
  EXPECT_EQ(testing::folder_files().size(), 2u) << "m1.pdb and its hard link, no temporary";

  // Appending changes an input too (a log added to the answers it reads); a unit that read
  // its own file updates it on purpose.
  EXPECT_EQ(failure_of([] { open_unit(58, "hard.pdb", {.position = FilePosition::append}); }),
            " Error -- output file hard.pdb would replace the input file m1.pdb");
  std::string line;
  ASSERT_EQ(open_unit(58, "m1.pdb", {.status = FileStatus::existing}), 0);
  read_line(58, line);
  write_line(58, "TER");
  close_unit(58);
  EXPECT_EQ(file_bytes("m1.pdb"), "ATOM reference\nTER\n");
  // A result the run wrote and read back is its own to write again.
  write_result_lines("fit.fir", {"first"});
  read_as_input("fit.fir");
  write_result_lines("fit.fir", {"second"});
  EXPECT_EQ(file_bytes("fit.fir"), "second\n");
  forget_run_files();
}

// The guard asked when a file changes, whatever the order of opens: a result takes its name, a
// published part, and every write in place after a new input, against every input and every
// file the run has named, read or not.
TEST(UnitResults, TheGuardHoldsWhenTheFileChanges) {
  ResultFolder folder;
  const std::string refusal = " Error -- output file out.pdb would replace the input file in.pdb";
  struct Case {
    std::string what;
    bool symbolic;                    // out.pdb a symbolic link to in.pdb, else a hard link
    std::function<void()> steps;      // what the run does; the refusal stops it
    std::string refused;              // the failure ("" for none)
    std::string input_after;          // in.pdb at the end
  };
  const auto result_then_read = [](bool publish) {
    return [publish] {
      ASSERT_EQ(open_unit(58, "out.pdb", result_spec), 0);
      write_line(58, "moved model");
      read_as_input("in.pdb");
      if (publish) publish_unit(58);
      close_unit(58);
    };
  };
  const auto log_then_read = [] {
    ASSERT_EQ(open_unit(58, "out.pdb", {.position = FilePosition::append, .role = FileRole::log}),
              0);
    write_line(58, "first");
    read_as_input("in.pdb");
    write_line(58, "second");
  };
  const Case cases[] = {
      {"a result closed after its target was read", true, result_then_read(false), refusal,
       "ATOM input\n"},
      {"a result published after its target was read", true, result_then_read(true), refusal,
       "ATOM input\n"},
      {"a log written after its file was read", false, log_then_read, refusal,
       "ATOM input\nfirst\n"},
      {"a named file under another name", false,
       [] {
         note_named_file("in.pdb");
         write_result_lines("out.pdb", {"moved model"});
       },
       refusal, "ATOM input\n"},
      {"a listed file through a link", true,
       [] {
         list_matching_files("i*.pdb");
         ASSERT_EQ(open_unit(58, "out.pdb", {.position = FilePosition::append}), 0);
       },
       refusal, "ATOM input\n"},
      {"a named file under its own name", true,
       [] {
         note_named_file("in.pdb");
         write_result_lines("in.pdb", {"new model"});
       },
       "", "new model\n"},
  };
  for (const Case& c : cases) {
    forget_run_files();
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove(entry.path());
    }
    std::ofstream("in.pdb") << "ATOM input\n";
    if (c.symbolic) {
      std::filesystem::create_symlink("in.pdb", "out.pdb");
    } else {
      std::filesystem::create_hard_link("in.pdb", "out.pdb");
    }
    EXPECT_EQ(failure_of(c.steps), c.refused) << c.what;
    discard_open_units();
    EXPECT_EQ(file_bytes("in.pdb"), c.input_after) << c.what;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left.size(), 2u) << c.what << ": a temporary left";
  }
  forget_run_files();
}

// A link another user made in a sticky folder that others may write is never followed; the
// user's own link there, and any link elsewhere, still leads a result to its target.
TEST(UnitResults, AnotherUsersLinkInAStickyFolderIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
  ResultFolder folder;
  forget_run_files();
  namespace fs = std::filesystem;
  fs::create_directories("shared");
  std::ofstream("target.txt") << "the owner's file\n";
  const std::string target = fs::absolute("target.txt").string();
  struct Case {
    std::string what;
    fs::perms folder_mode;
    uid_t link_owner;
    bool refused;
  };
  const fs::perms sticky_shared = fs::perms::all | fs::perms::sticky_bit;
  const Case cases[] = {
      {"another user's link in a sticky shared folder", sticky_shared, 65534, true},
      {"the user's own link there", sticky_shared, 0, false},
      {"another user's link in a folder without the sticky bit", fs::perms::all, 65534, false},
      {"another user's link in a folder others may not write", fs::perms(01755), 65534, false},
  };
  for (const Case& c : cases) {
    fs::permissions("shared", c.folder_mode);
    fs::remove("shared/out.txt");
    fs::create_symlink(target, "shared/out.txt");
    ASSERT_EQ(lchown("shared/out.txt", c.link_owner, c.link_owner), 0);
    const std::string failure = failure_of([] { write_result_lines("shared/out.txt", {"result"}); });
    if (c.refused) {
      EXPECT_EQ(failure, std::string(cannot_write_caption) +
                             "shared/out.txt: a link of another user (uid 65534) in a shared "
                             "folder, not followed")
          << c.what;
      EXPECT_EQ(file_bytes("target.txt"), "the owner's file\n") << c.what;
      EXPECT_EQ(failure_of([] { refuse_replacing_run_input("shared/out.txt"); }), failure)
          << c.what;
    } else {
      EXPECT_EQ(failure, "") << c.what;
      EXPECT_EQ(file_bytes("target.txt"), "result\n") << c.what;
      std::ofstream("target.txt") << "the owner's file\n";
    }
    EXPECT_TRUE(fs::is_symlink("shared/out.txt")) << c.what;
  }
  fs::permissions("shared", fs::perms::owner_all);
}

TEST(RunCleanup, AnInterruptRemovesTemporariesScratchAndEmptyLogs) {
  ResultFolder folder;
  // Every signal that ends a run from outside: the terminal's interrupt and quit, its hang-up,
  // and a termination request.
  for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    std::ofstream("kept.log") << "=== started\n";
    std::ofstream("input.dat") << "1 2\n";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // SIGQUIT would leave a core file in the folder.
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      OpenSpec log{.role = FileRole::log};
      if (open_unit(60, "new.log", log) != 0 || open_unit(61, "kept.log", log) != 0) _exit(2);
      if (open_unit(62, "lys.out", result_spec) != 0) _exit(2);
      write_line(62, "half a result");
      flush_unit(62);
      if (open_unit(63, "", {.status = FileStatus::scratch}) != 0) _exit(2);
      std::filesystem::create_directory("scratch");
      std::ofstream("scratch/plot.tmp") << "x";
      remove_on_interrupt(std::filesystem::absolute("scratch").string(),
                          InterruptCleanup::remove_folder);
      remove_on_interrupt(std::filesystem::absolute("scratch/plot.tmp").string());
      std::ofstream("ready") << unit_file_name(63);
      raise(signal_number);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
    const std::string scratch = file_bytes("ready");
    std::filesystem::remove("ready");
    EXPECT_FALSE(std::filesystem::exists(scratch)) << scratch;
    EXPECT_EQ(testing::folder_files(),
              (std::map<std::string, std::string>{{"kept.log", "=== started\n"},
                                                  {"input.dat", "1 2\n"}}));
  }
}

// The window thread and the program thread connect, write and close units at the same time:
// each thread's files come out whole, and no connection is lost to the other's.
TEST(Units, TwoThreadsUseTheTableTogether) {
  constexpr int rounds = 400;
  const auto work = [](int unit, const std::string& stem, std::vector<std::string>& wrong) {
    for (int round = 0; round < rounds; ++round) {
      const std::string path = stem + std::to_string(round % 4) + ".txt";
      OpenSpec spec;
      spec.status = FileStatus::replace;
      if (open_unit(unit, path, spec) != io_success || !unit_is_open(unit)) {
        wrong.push_back(path + " not opened");
        continue;
      }
      write_line(unit, stem + " line 1 of round " + std::to_string(round));
      write_line(unit, stem + " line 2");
      if (unit_file_name(unit) != path) wrong.push_back(path + " under another name");
      close_unit(unit);
      std::ifstream in(path);
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      if (text != stem + " line 1 of round " + std::to_string(round) + "\n" + stem + " line 2\n")
        wrong.push_back(path + " holds \"" + text + "\"");
    }
  };
  std::vector<std::string> wrong_a, wrong_b;
  std::thread window([&] { work(41, "window", wrong_a); });
  work(42, "program", wrong_b);
  window.join();
  EXPECT_EQ(wrong_a, std::vector<std::string>{});
  EXPECT_EQ(wrong_b, std::vector<std::string>{});
}

// A console whose reads wait for the other thread, as a window program's command window
// does: while one thread waits there for its line, the other connects, writes and closes a
// file unit (the answer comes only after that file is whole).
TEST(Units, AConsoleReadHoldsNoUnitOfTheOtherThread) {
  struct WaitingConsole : std::streambuf {
    std::mutex lock;
    std::condition_variable changed;
    bool waiting = false, answered = false;
    std::string line = "typed answer\n";
    int_type underflow() override {
      std::unique_lock guard(lock);
      if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
      if (answered) return traits_type::eof();
      waiting = true;
      changed.notify_all();
      // Gives up after a while, so that a table held across the read shows as a slow file
      // write below rather than as a hung test.
      answered = changed.wait_for(guard, std::chrono::seconds(5), [&] { return answered; });
      answered = true;
      setg(line.data(), line.data(), line.data() + line.size());
      return traits_type::to_int_type(*gptr());
    }
  } console;
  std::istream in(&console);
  std::ostringstream out;
  const ConsoleRedirect redirect(in, out);
  std::string typed;
  std::thread program([&] { read_line(console_input_unit, typed); });
  {
    std::unique_lock guard(console.lock);
    console.changed.wait(guard, [&] { return console.waiting; });
  }
  const auto start = std::chrono::steady_clock::now();
  write_result_lines("while_waiting.txt", {"written by the other thread"});
  const auto took = std::chrono::steady_clock::now() - start;
  {
    std::lock_guard guard(console.lock);
    console.answered = true;
  }
  console.changed.notify_all();
  program.join();
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_EQ(typed, "typed answer");
  std::ifstream written("while_waiting.txt");
  std::string first;
  std::getline(written, first);
  EXPECT_EQ(first, "written by the other thread");
}

}  // namespace
}  // namespace pelmo
