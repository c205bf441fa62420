// The KALEP check, the header's channel count and the type-dispatched curve reader of fracfit.
// Messages are composed in 80 characters and written trimmed, one line each.
#include "kalep_files.hpp"

#include <algorithm>
#include <cctype>

#include "sasdata/intensity_files.hpp"  // for loaint
#include "sasdata/legacy_frames.hpp"    // for kalread
#include "sys/fixed_text.hpp"           // for significant_part
#include "sys/format.hpp"               // for read_formatted
#include "sys/number_text.hpp"          // for r02c2i1
#include "sys/units.hpp"                // for open_unit, read_line, write_line
#include "sys/word_parser.hpp"          // for r02numw3

namespace pelmo::fracfit {

namespace {

constexpr std::size_t line_length = 80;
// r02c2i1 asked to keep its diagnostics to itself.
constexpr int quiet = 0;

void message(const std::string& text) {
  write_line(console_output_unit, significant_part(std::string_view(text).substr(
                                      0, std::min(text.size(), line_length))));
}

std::string quoted(std::string_view name) {
  std::string text(1, '"');
  text.append(significant_part(name));
  text.append("\".");
  return text;
}

// An empty type takes the word whole, while any other keeps its length: with length 8 "ASCII" gets
// three blanks, with length 3 "KALEP" becomes "KAL", which is_type no longer matches.
void set_type(std::string& type, std::string_view word) {
  if (type.empty()) {
    type = word;
  } else {
    const std::size_t length = type.size();
    type = std::string(word.substr(0, std::min(word.size(), length)));
    type.resize(length, ' ');
  }
}

// A line cut to 80 characters, as the checks see it.
std::string first_columns(std::string line) {
  if (line.size() > line_length) line.resize(line_length);
  return line;
}

bool converts(std::string_view text) {
  // The one variable carries the request in and the result out, so it is set afresh for each call;
  // a negative value means the text did not convert.
  int status = quiet;
  r02c2i1(text, status);
  return status >= 0;
}

// True for the word in the ASCII sense: trimmed, case ignored, begins with the type word.
bool is_type(std::string_view type, std::string_view word) {
  const std::string_view trimmed = significant_part(type);
  if (trimmed.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // toupper is undefined for negative char values, hence the cast. Only the type is folded to
    // upper case, so the word has to be passed in capitals.
    if (std::toupper(static_cast<unsigned char>(trimmed[i])) != word[i]) return false;
  }
  return true;
}

}  // namespace

int r02numw2(std::string_view line, std::string_view delimiters) {
  return r02numw3(line, delimiters, "", "");
}

void kalaschk(const std::string& name, int unit, std::string& type, int& status) {
  // KALEP is the starting answer and the checks below only replace it, so a file that reaches the
  // end with the type untouched is a KALEP header.
  set_type(type, type_kalep);
  status = check_decided;
  if (open_unit(unit, name, {.status = FileStatus::existing, .read_only = true}) != io_success) {
    message("KALASCHK -E- Error opening data file " + quoted(name));
    set_type(type, type_unknown);
    status = check_cannot_open;
    return;
  }
  auto read_error = [&] {
    message("KALASCHK -E- Error reading line from " + quoted(name));
    set_type(type, type_error);
    status = check_read_error;
    close_unit(unit);
  };
  auto end_of_file = [&] {
    message("KALASCHK -E- End of file at 4-th line on " + quoted(name));
    set_type(type, type_error);
    status = check_end_at_line_4;
    close_unit(unit);
  };
  std::string lines[4];
  for (int i = 0; i < 3; ++i) {
    const int read = read_line(unit, lines[i]);
    // A file of fewer than four lines is taken as ending at line 4 (the check needs it).
    if (read == io_end_of_file) return end_of_file();
    if (read != io_success) return read_error();
    lines[i] = first_columns(lines[i]);
  }
  std::string third = lines[2];
  // substr throws when its start lies past the end, so a short line is filled up to let field 9
  // begin at index 72.
  third.resize(line_length, ' ');
  for (int field = 0; field < 10; ++field) {
    if (!converts(std::string_view(third).substr(field * 8, 8))) {
      set_type(type, type_ascii);
      close_unit(unit);
      return;
    }
  }
  const int read = read_line(unit, lines[3]);
  if (read == io_end_of_file) return end_of_file();
  if (read != io_success) return read_error();
  std::string fourth = first_columns(lines[3]);
  fourth.resize(line_length, ' ');
  // Positions count from the start of the line: "A12345.XYZ" has 345 at index 3 and the point at
  // index 6 and stays KALEP, while a blank in front moves the 5 to index 6 and gives UNKNO. A
  // count of 0 stands for a blank line as well as a parser error.
  const int words = r02numw2(fourth, " ");
  if (words == 0) {
    set_type(type, type_unknown);
  } else if (words >= 2) {
    set_type(type, type_ascii);
  } else if (!converts(std::string_view(fourth).substr(3, 3)) || fourth[6] != '.') {
    set_type(type, type_unknown);
  }
  close_unit(unit);
}

std::string kalep_header_name(std::string_view data_name) {
  // "A12345.XYZ/" is cut to ten characters and becomes "A12000.XYZ". Padding a short name first
  // keeps the replace at index 3 within the string.
  std::string header(data_name.substr(0, std::min<std::size_t>(data_name.size(), 10)));
  header.resize(10, ' ');
  header.replace(3, 3, "000");
  return std::string(significant_part(header));
}

void kalnchan(int unit, const std::string& name, int& nchan, int& status) {
  status = 0;
  const std::string header = kalep_header_name(name);
  if (open_unit(unit, header, {.status = FileStatus::existing, .read_only = true}) != io_success) {
    message(" KALNCHAN -E- Can't open header file " + quoted(header));
    status = -1;
    return;
  }
  std::string line;
  int fields[10] = {};
  bool read = read_line(unit, line) == io_success && read_line(unit, line) == io_success &&
              read_line(unit, line) == io_success;
  if (read) {
    read = read_formatted(line, "( 10i8 )",
                          {&fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5],
                           &fields[6], &fields[7], &fields[8], &fields[9]}) == io_success;
  }
  if (read) {
    nchan = fields[0];
  } else {
    message(" KALNCHAN -E- Error reading header file " + quoted(header));
    status = -2;
  }
  close_unit(unit);
}

void kalascrd(int unit, const std::string& name, std::string_view type, std::string& title,
              int first, int last, int& n, std::span<double> s, std::span<double> intensity,
              std::span<double> sigma, int& frame, int& status) {
  if (is_type(type, type_ascii)) {
    double relative_error = 0;
    // The channel range is inclusive, so 5 to 10 passes a count of 6. The relative error is
    // dropped, and frame stays as the caller set it.
    loaint("READ", unit, name, title, s, intensity, sigma, last - first + 1, n, relative_error,
           status);
    return;
  }
  if (is_type(type, type_kalep)) {
    // The frame-count word and the normalisation persist between calls, as kalread expects.
    static int frame_count = 0;
    // Shared by all calls whatever the file; a plain local would hand kalread 1.0 again each time.
    static double normalisation = 1.0;
    frame = 0;
    std::string header = kalep_header_name(name);
    kalread(unit, header, first, last, intensity, sigma, title, frame, frame_count, normalisation);
    n = last - first + 1;
    status = 0;
    return;
  }
  message(" KALASCRD -E- Wrong file type specifier: " + quoted(type));
  status = -1;
}

}  // namespace pelmo::fracfit
