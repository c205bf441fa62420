// The unit table: console units 5 and 6 and the files connected to other numbers.
#include "sys/units.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

namespace pelmo {

namespace {

struct ConsoleStreams {
  std::istream* in = &std::cin;
  std::ostream* out = &std::cout;
  std::ostream* err = &std::cerr;
};

ConsoleStreams& console_streams() {
  static ConsoleStreams streams;
  return streams;
}

struct UnitFile {
  std::string path;
  OpenSpec spec;
  std::fstream stream;
  bool record_open = false;  // a formatted record written without advance
};

std::map<int, std::unique_ptr<UnitFile>>& unit_table() {
  static std::map<int, std::unique_ptr<UnitFile>> table;
  return table;
}

UnitFile* find_unit(int unit) {
  auto it = unit_table().find(unit);
  return it == unit_table().end() ? nullptr : it->second.get();
}

int last_error_or(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

std::istream& console_in() { return *console_streams().in; }
std::ostream& console_out() { return *console_streams().out; }
std::ostream& console_err() { return *console_streams().err; }

ConsoleRedirect::ConsoleRedirect(std::istream& in, std::ostream& out)
    : ConsoleRedirect(in, out, *console_streams().err) {}

ConsoleRedirect::ConsoleRedirect(std::istream& in, std::ostream& out, std::ostream& err)
    : saved_in_(console_streams().in),
      saved_out_(console_streams().out),
      saved_err_(console_streams().err) {
  console_streams() = {&in, &out, &err};
}

ConsoleRedirect::~ConsoleRedirect() {
  console_streams() = {saved_in_, saved_out_, saved_err_};
}

int open_unit(int unit, const std::string& path, const OpenSpec& spec) {
  close_unit(unit);
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  if (spec.status == FileStatus::existing && !exists) return io_file_missing;
  if (spec.status == FileStatus::fresh && exists) return io_file_exists;

  auto file = std::make_unique<UnitFile>();
  file->path = path;
  file->spec = spec;
  std::ios::openmode mode = std::ios::in | std::ios::binary;
  if (!spec.read_only) mode |= std::ios::out;
  const bool truncate = spec.status == FileStatus::replace || spec.status == FileStatus::scratch;
  if (truncate || (!exists && !spec.read_only)) {
    mode |= std::ios::trunc;
  }
  errno = 0;
  file->stream.open(path, mode);
  if (!file->stream.is_open()) return last_error_or(io_file_missing);
  if (spec.position == FilePosition::append) file->stream.seekp(0, std::ios::end);
  unit_table()[unit] = std::move(file);
  return io_success;
}

int close_unit(int unit, bool remove) {
  auto it = unit_table().find(unit);
  if (it == unit_table().end()) return io_success;
  UnitFile& file = *it->second;
  if (file.record_open) file.stream << '\n';
  file.stream.close();
  const bool scratch = file.spec.status == FileStatus::scratch;
  std::string path = file.path;
  unit_table().erase(it);
  if (remove || scratch) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  return io_success;
}

bool unit_is_open(int unit) {
  return unit == console_input_unit || unit == console_output_unit || find_unit(unit) != nullptr;
}

std::string unit_file_name(int unit) {
  const UnitFile* file = find_unit(unit);
  return file ? file->path : std::string();
}

int read_line(int unit, std::string& line) {
  line.clear();
  std::istream* in = nullptr;
  if (unit == console_input_unit) {
    in = &console_in();
  } else if (UnitFile* file = find_unit(unit)) {
    in = &file->stream;
  } else {
    return io_unit_not_open;
  }
  if (!std::getline(*in, line)) {
    if (in->eof() && line.empty()) {
      in->clear(std::ios::eofbit);
      return io_end_of_file;
    }
    if (!in->eof()) return io_bad_record;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return io_success;
}

int write_line(int unit, std::string_view text, bool advance) {
  std::ostream* out = nullptr;
  UnitFile* file = nullptr;
  if (unit == console_output_unit) {
    out = &console_out();
  } else if ((file = find_unit(unit)) != nullptr) {
    out = &file->stream;
  } else {
    return io_unit_not_open;
  }
  out->write(text.data(), static_cast<std::streamsize>(text.size()));
  if (advance) {
    out->put('\n');
  } else {
    out->flush();
  }
  if (file) file->record_open = !advance;
  return out->good() ? io_success : last_error_or(io_bad_record);
}

int flush_unit(int unit) {
  if (unit == console_output_unit) {
    console_out().flush();
    return io_success;
  }
  UnitFile* file = find_unit(unit);
  if (!file) return io_unit_not_open;
  file->stream.flush();
  return file->stream.good() ? io_success : last_error_or(io_bad_record);
}

}  // namespace pelmo
