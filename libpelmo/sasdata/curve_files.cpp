// The curve-file loaders: the data block is the first run of three numeric lines of one column
// count (blank and comment lines inside the run do not break it); the header before it gives
// the title; the points are read in free format (loadatf) or line by line (loadats), filtered,
// stored up to the capacity, and optionally sorted and merged. Also the e15.7 writer.
#include "sasdata/curve_files.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <string>

#include "num/machine_constants.hpp"       // for x02rmdc
#include "sasdata/curve_conditioning.hpp"  // for sortmer
#include "sasdata/curve_file_lines.hpp"    // for LineWords, PointReader, is_numeric_line
#include "sys/fixed_text.hpp"              // for assign_fixed, significant_part
#include "sys/format.hpp"                  // for format_text, write_formatted
#include "sys/line_input.hpp"              // for i05rsl
#include "sys/messages.hpp"                // for i05mes
#include "sys/number_text.hpp"             // for parse_real
#include "sys/strings.hpp"                 // for r02cts2
#include "sys/units.hpp"                   // for open_unit, read_line, rewind_unit, close_unit
#include "sys/word_parser.hpp"             // for r02lps1

namespace pelmo {

namespace {

using detail::LineWords;
using detail::PointReader;
using detail::PointValues;

// What a loader reads the data block with and how wide its messages are.
struct LoaderKind {
  std::string_view name;      // the routine's name in its messages
  std::size_t message_width;  // characters of a message line
  std::size_t word_limit;     // characters of a word buffer
  bool line_by_line;          // loadats: one point per line of the block's word count
};

constexpr LoaderKind loadatf_kind{"LOADATF", 80, 128, false};
constexpr LoaderKind loadatfmy_kind{"LOADATF", 256, 256, false};
constexpr LoaderKind loadats_kind{"LOADATS", 80, 128, true};

// The three operations an action word can select.
enum class Action { read, write, refused };

Action action_of(std::string_view word) {
  if (r02cts2(word, "READ", 1)) return Action::read;
  if (r02cts2(word, "WRITE", 1)) return Action::write;
  return Action::refused;
}

// True when the action word holds "SAS" anywhere (the SAS filter of a read).
bool sas_filter_requested(std::string_view word) {
  return r02lps1("SAS", word, 1, static_cast<int>(word.size()), "?", 1) > 0;
}

// The relative merge tolerance of the loaders: min(sqrt(ε), 1.0E-4), found once.
double merge_tolerance() {
  static const double tol = std::min(std::sqrt(x02rmdc(precision_code)), 1.0e-4);
  return tol;
}

// Prints "<NAME> <text>" through i05mes, cut to the loader's message width.
void report(const LoaderKind& kind, std::string_view text) {
  std::string line = std::string(kind.name) + " " + std::string(text);
  if (line.size() > kind.message_width) line.resize(kind.message_width);
  i05mes(line);
}

// "<tag> <text> "<file>"." as the loaders name a file in their messages.
std::string file_message(std::string_view text, std::string_view file) {
  return std::string(text) + " \"" + std::string(file) + "\".";
}

// Where the data block stands in a file: the header lines before it and its column count.
struct BlockPlace {
  int status = curve_loaded;
  int header_lines = 0;
  int columns = 0;
  std::string refusal{};  // a data row before the block's end that holds an unusable number
};

// True when the row may hold a number not to compute with: one that is not finite, or a first
// value beyond the largest data value (the refusal text then tells).
bool may_be_unusable(const LineWords& words) {
  if (!words.all_numbers) return true;
  const int first = std::min(words.count, 3);
  for (int k = 0; k < first; ++k) {
    if (std::fabs(words.first[static_cast<std::size_t>(k)]) > detail::largest_data_value)
      return true;
  }
  return false;
}

// Scans the file from its first line for the first run of three numeric lines of one column
// count; blank and comment lines inside a run belong to it. The block starts at the first
// numeric line of its run, also with the SAS filter: the older rule that made the first line
// of a file a header at any rate lost that point when the file had no header.
BlockPlace locate_block(int unit, std::size_t word_limit, std::string_view file) {
  BlockPlace place;
  std::string line(detail::curve_line_length, ' ');
  int physical = 0;
  int run_columns = 0, run_numeric = 0, run_start = 0;
  for (;;) {
    int length = 0, line_status = 0;
    i05rsl(unit, line, length, "!", line_status);
    if (line_status == line_end_of_file) {
      place.status = curve_no_block;
      return place;
    }
    if (line_status == line_read_error) {
      place.status = curve_read_error;
      return place;
    }
    ++physical;
    if (line_status == line_comment || length == 0) continue;
    const LineWords words =
        detail::split_line(std::string_view(line).substr(0, length), word_limit);
    if (!detail::is_block_line(words)) {
      run_numeric = 0;
      continue;
    }
    // A data row is data wherever it stands: taken for a header line, a row with NaN among
    // the first points moved the block behind it without a word.
    if (may_be_unusable(words)) {
      place.refusal = detail::unusable_point_text(std::string_view(line).substr(0, length),
                                                  static_cast<std::size_t>(physical), file, 3);
      if (!place.refusal.empty()) {
        place.status = curve_read_error;
        return place;
      }
    }
    if (run_numeric > 0 && words.count == run_columns) {
      if (++run_numeric == 3) {
        place.header_lines = run_start - 1;
        place.columns = run_columns;
        return place;
      }
    } else {
      run_columns = words.count;
      run_numeric = 1;
      run_start = physical;
    }
  }
}

// What a line of the data block is to the free-format point reader, were the numbers that are
// not finite numbers too: no words, a point (its first `columns` words numbers), or a line
// that ends the block.
enum class PointLine { blank, point, other };

PointLine point_line(std::string_view line, int columns, std::size_t word_limit) {
  int got = 0;
  bool numbers = true;
  detail::for_each_word(line, [&](std::string_view word) {
    numbers = !word.empty() && word.size() <= word_limit &&
              (parse_real(word).status == c2r_converted || detail::is_non_finite_word(word));
    return numbers && ++got < columns;
  });
  if (got == 0 && numbers) return PointLine::blank;
  return numbers && got >= columns ? PointLine::point : PointLine::other;
}

// Reads the header lines again (without comment stripping) and sets the title from the first
// non-blank one, or from the file name.
int read_title(int unit, int header_lines, std::string_view file, std::string& title) {
  int io = rewind_unit(unit);
  bool found = false;
  std::string line;
  for (int k = 0; k < header_lines && io == io_success; ++k) {
    io = read_line(unit, line);
    if (io == io_success && !found && significant_length(line) > 0) {
      found = true;
      if (!title.empty()) assign_fixed(title, line);
    }
  }
  if (!found && !title.empty()) assign_fixed(title, "? Data from " + std::string(file));
  return io;
}

// The points of a curve as they are stored: SAS filter, capacity and read limit.
struct PointStore {
  std::span<double> s, intensity, sigma;
  int capacity = 0;
  int limit = 0;  // stop when this many are stored
  int columns = 2;
  bool sas = false;
  int stored = 0;
  int seen = 0;              // points read
  int zero_intensities = 0;  // ... and of them those whose intensity is 0
  std::string refusal{};     // a data row of the block that holds no number to compute with

  bool dropped(const PointValues& v) {
    ++seen;
    if (v[1] == 0) ++zero_intensities;
    return sas && (v[0] < 0 || v[1] == 0 || (columns > 2 && v[2] == 0));
  }
  void store(const PointValues& v) {
    s[stored] = v[0];
    intensity[stored] = v[1];
    if (columns > 2) sigma[stored] = v[2];
    ++stored;
  }
};

// True when a value of the point is beyond the largest data value (or is not a number).
bool out_of_data_range(const PointValues& v, int columns) {
  for (int k = 0; k < std::min(columns, 3); ++k) {
    if (!(std::fabs(v[static_cast<std::size_t>(k)]) <= detail::largest_data_value)) return true;
  }
  return false;
}

// Reads the points of the block into the store; returns the loader's status (0 or −2, −6 for
// a read error or a refused row) and warns when points of the block were left unread.
int read_points(const LoaderKind& kind, int unit, std::string_view file, int lines_before,
                PointStore& store, bool warn_at_capacity) {
  PointReader reader(unit, store.columns, kind.word_limit, kind.line_by_line, lines_before);
  PointValues v{};
  for (;;) {
    const detail::PointRead got = reader.next(v);
    if (got == detail::PointRead::read_error) return curve_read_error;
    const bool unusable = got == detail::PointRead::bad_line ||
                          (got == detail::PointRead::point && out_of_data_range(v, store.columns));
    if (unusable) {
      store.refusal = detail::refused_data_row(reader.line(), reader.line_number(), file,
                                               store.columns, kind.word_limit);
      if (!store.refusal.empty()) return curve_read_error;
    }
    if (got == detail::PointRead::bad_line) {
      if (reader.block_continues()) {
        report(kind, format_text("(a,i0,a)", {"--W- Unreadable line inside the data block, ",
                                              store.stored, " points kept."}));
      }
      return curve_loaded;
    }
    if (got == detail::PointRead::end_of_file) return curve_loaded;
    if (store.dropped(v)) continue;
    // ">=": a capacity below 1 stores nothing at all.
    if (store.stored >= store.capacity) return curve_capacity_reached;
    store.store(v);
    if (store.stored != store.limit) continue;
    if (warn_at_capacity && store.stored == store.capacity) {
      while (reader.next(v) == detail::PointRead::point) {
        if (store.dropped(v)) continue;
        report(kind, format_text("(a,i0,a)", {"--W- Capacity reached, ", store.stored,
                                              " points kept; the file holds more."}));
        break;
      }
    }
    return curve_loaded;
  }
}

// The read of the three loaders, with the number of header lines.
void read_curve(const LoaderKind& kind, bool sas, int unit, std::string_view file,
                std::string& title, PointStore store, int& count, int& columns, int& header_lines,
                int sort_mode, int& status) {
  const int requested = count;
  store.limit = (requested != 0 && requested <= store.capacity) ? requested : store.capacity;
  store.sas = sas;
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit, std::string(file), spec) != io_success) {
    report(kind, file_message("--E- Cannot open data file", file));
    count = columns = 0;
    status = curve_cannot_open;
    return;
  }
  const BlockPlace place = locate_block(unit, kind.word_limit, file);
  if (place.status != curve_loaded) {
    close_unit(unit);
    if (!place.refusal.empty()) {
      i05mes(std::string_view(place.refusal).substr(1));
      count = 0;
    } else if (place.status == curve_no_block) {
      report(kind, "--E- No data lines recognized.");
      count = columns = 0;
    } else {
      report(kind, file_message("--E- Error I/O with", file));
    }
    status = place.status;
    return;
  }
  header_lines = place.header_lines;
  columns = place.columns;
  store.columns = columns;
  if (read_title(unit, place.header_lines, file, title) != io_success) {
    close_unit(unit);
    report(kind, file_message("--E- Error I/O with", file));
    status = curve_read_error;
    return;
  }
  // A request of exactly the capacity is met, not cut: no warning then.
  status = read_points(kind, unit, file, place.header_lines, store, requested != store.capacity);
  close_unit(unit);
  if (!store.refusal.empty()) {
    i05mes(std::string_view(store.refusal).substr(1));
    count = 0;
    return;
  }
  if (status == curve_capacity_reached) {
    count = store.capacity;
  } else if (status == curve_read_error || (store.stored == 0 && !kind.line_by_line)) {
    // A curve of zeros is read whole and dropped whole by the filter: the message says so
    // rather than blame the file.
    const bool all_zero = status != curve_read_error && store.stored == 0 && store.seen > 0 &&
                          store.zero_intensities == store.seen;
    report(kind, all_zero ? file_message("--E- All intensities are zero in", file)
                          : file_message("--E- Error I/O with", file));
    status = curve_read_error;
    return;
  } else {
    count = store.stored;
  }
  if (sort_mode >= 1 && count > 1) {
    // The points kept at the capacity are sorted too; sortmer only reports its own errors,
    // so −2 stays when the sort goes well.
    int sort_status = status;
    sortmer(store.s, store.intensity, store.sigma, count, columns, merge_tolerance(), sort_mode,
            sort_status);
    if (sort_status != 0) status = sort_status;
  }
}

// The e15.7 writer: the title without trailing blanks, then one line per point.
void write_curve(const LoaderKind& kind, int unit, std::string_view file, const std::string& title,
                 const PointStore& store, int& count, int& columns, int sort_mode, int& status) {
  if (count == 0) {
    report(kind, "--E- Zero number of output data lines");
    status = curve_no_output_lines;
    return;
  }
  if (columns == 0) {
    report(kind, "--E- Zero number of output data columns");
    status = curve_no_output_columns;
    return;
  }
  // Only the points inside the capacity are written, so only they are sorted: a count above
  // the capacity would make the sort reach past the caller's arrays.
  if (sort_mode >= 1 && std::min(count, store.capacity) > 1) {
    if (count > store.capacity) count = store.capacity;
    sortmer(store.s, store.intensity, store.sigma, count, columns, merge_tolerance(), sort_mode,
            status);
  }
  if (open_unit(unit, std::string(file)) != io_success) {
    report(kind, file_message("--E- Cannot open data file", file));
    count = columns = 0;
    status = curve_cannot_open;
    return;
  }
  int io = write_line(unit, significant_part(title));
  const int points = std::min(count, store.capacity);
  for (int i = 0; i < points && io == io_success; ++i) {
    const double s = store.s[i], intensity = store.intensity[i];
    io = columns > 2 ? write_formatted(unit, "(3(e15.7))", {s, intensity, store.sigma[i]})
                     : write_formatted(unit, "(2(e15.7))", {s, intensity});
  }
  if (close_unit(unit) != io_success) io = io == io_success ? -1 : io;
  if (io != io_success) {
    report(kind, file_message("--E- Error I/O with", file));
    status = curve_read_error;
  }
}

// The common entry of the three loaders.
void load_curve(const LoaderKind& kind, std::string_view action, int unit,
                std::string_view file_name, std::string& title, std::span<double> s,
                std::span<double> intensity, std::span<double> sigma, int capacity, int& count,
                int& columns, int& header_lines, int sort_mode, int& status) {
  status = curve_loaded;
  const std::string file(significant_part(file_name));
  PointStore store{s, intensity, sigma, capacity};
  switch (action_of(action)) {
    case Action::read:
      assert(capacity <= 0 || (s.size() >= static_cast<std::size_t>(capacity) &&
                               intensity.size() >= static_cast<std::size_t>(capacity)));
      read_curve(kind, sas_filter_requested(action), unit, file, title, store, count, columns,
                 header_lines, sort_mode, status);
      return;
    case Action::write:
      write_curve(kind, unit, file, title, store, count, columns, sort_mode, status);
      return;
    case Action::refused:
      // Any other word once meant a read followed by a rewrite of the input file; it is
      // refused so that no file is ever rewritten by a mistyped action.
      report(kind, "--E- Called with wrong action.");
      status = curve_wrong_action;
      return;
  }
}

}  // namespace

void loadatf(std::string_view action, int unit, std::string_view file_name, std::string& title,
             std::span<double> s, std::span<double> intensity, std::span<double> sigma,
             int capacity, int& count, int& columns, int sort_mode, int& status) {
  int header_lines = 0;
  load_curve(loadatf_kind, action, unit, file_name, title, s, intensity, sigma, capacity, count,
             columns, header_lines, sort_mode, status);
}

void loadatfmy(std::string_view action, int unit, std::string_view file_name, std::string& title,
               std::span<double> s, std::span<double> intensity, std::span<double> sigma,
               int capacity, int& count, int& columns, int& header_lines, int sort_mode,
               int& status) {
  load_curve(loadatfmy_kind, action, unit, file_name, title, s, intensity, sigma, capacity, count,
             columns, header_lines, sort_mode, status);
}

std::string unusable_curve_point(int unit, std::string_view file_name) {
  const std::string file(significant_part(file_name));
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit, file, spec) != io_success) return {};
  const BlockPlace place = locate_block(unit, loadatf_kind.word_limit, file);
  std::string refusal = place.refusal;
  if (place.status == curve_loaded && rewind_unit(unit) == io_success) {
    std::string line;
    for (int number = 1; refusal.empty() && read_line(unit, line) == io_success; ++number) {
      if (number <= place.header_lines) continue;
      if (line.size() > detail::curve_line_length) line.resize(detail::curve_line_length);
      const PointLine kind = point_line(line, place.columns, loadatf_kind.word_limit);
      if (kind == PointLine::blank) continue;
      if (kind == PointLine::other) break;
      refusal =
          detail::unusable_point_text(line, static_cast<std::size_t>(number), file,
                                      std::min(place.columns, 3));
    }
  }
  close_unit(unit);
  return refusal;
}

void loadats(std::string_view action, int unit, std::string_view file_name, std::string& title,
             std::span<double> s, std::span<double> intensity, std::span<double> sigma,
             int capacity, int& count, int& columns, int sort_mode, int& status) {
  int header_lines = 0;
  load_curve(loadats_kind, action, unit, file_name, title, s, intensity, sigma, capacity, count,
             columns, header_lines, sort_mode, status);
}

}  // namespace pelmo
