// Amplitude and shape-coefficient files. The amplitude file is a run of unformatted sequential
// records (4-byte little-endian framing on Linux): title length; title, L, n; s in single
// precision; then one record of n single-precision complex values per packed index.
#include "sasdata/amplitude_files.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "sasdata/geometry.hpp"          // for angular_tables
#include "sasdata/multipole_tables.hpp"  // for factorial_tables, packed_capacity
#include "sasdata/table_lookup.hpp"      // for arbff
#include "sys/data_rows.hpp"             // for unusable_row_text
#include "sys/dialogue.hpp"              // for asknam
#include "sys/failure.hpp"               // for fail
#include "sys/fixed_text.hpp"            // for trimmed_text, padded_text, printable_text
#include "sys/format.hpp"                // for write_formatted, read_formatted
#include "sys/line_input.hpp"            // for note_refused_answer
#include "sys/units.hpp"                 // for unformatted records

namespace pelmo {

namespace {

static_assert(std::endian::native == std::endian::little, "the amplitude file is little-endian");

constexpr std::string_view loalms_open_error = " LOALMS ---E- Error opening data file ";
constexpr std::string_view loalms_fatal = " LOALMS ---E-: Fatal error in Alms file.";
constexpr std::string_view loalms_wrong_action = " LOALMS ---E-: Called with wrong action code.";
constexpr std::string_view loflms_wrong_action = " LOFLMS ---E-: Called with wrong action code.";

bool is_action(std::string_view action, std::string_view word) {
  return significant_part(action) == word;
}

// A little record builder and reader over raw bytes.
struct RecordWriter {
  std::vector<std::byte> bytes;
  template <class T>
  void put(T value) {
    const auto* p = reinterpret_cast<const std::byte*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
  }
  void put_text(std::string_view text) {
    const auto* p = reinterpret_cast<const std::byte*>(text.data());
    bytes.insert(bytes.end(), p, p + text.size());
  }
};

template <class T>
bool take(const std::vector<std::byte>& record, std::size_t& at, T& value) {
  if (at + sizeof(T) > record.size()) return false;
  std::memcpy(&value, record.data() + at, sizeof(T));
  at += sizeof(T);
  return true;
}

int read_alm_file(int unit, std::string& title, int& order, int& n, std::span<double> s,
                  AmplitudeSet& a, int point_capacity) {
  std::vector<std::byte> record;
  std::int32_t length = 0, file_order = 0, file_points = 0;
  std::size_t at = 0;
  if (read_unformatted(unit, record) != 0 || !take(record, at, length) || length < 0) {
    return alm_bad_record;
  }
  if (read_unformatted(unit, record) != 0 || record.size() < std::size_t(length) + 8) {
    return alm_bad_record;
  }
  const std::string_view text(reinterpret_cast<const char*>(record.data()), length);
  assign_fixed(title, text.substr(0, std::min(text.size(), title.size())));
  at = length;
  take(record, at, file_order);
  take(record, at, file_points);
  // A negative order or point count from the file would index before the arrays.
  if (file_order < 0 || file_points < 0) return alm_bad_record;
  n = file_points;
  order = file_order;
  if (n > point_capacity) {
    n = point_capacity;
    write_list_directed(console_output_unit,
                        {"LOALMS ---W-: number of points reduced to", point_capacity});
  }
  if (read_unformatted(unit, record) != 0 || record.size() < 4u * std::max(n, 0)) {
    return alm_bad_record;
  }
  at = 0;
  for (int k = 0; k < n; ++k) {
    float v = 0;
    take(record, at, v);
    s[k] = v;
  }
  if (order > max_order()) {
    order = max_order();
    write_list_directed(console_output_unit,
                        {"LOALMS ---W-: Max. order of harmonics reduced to", max_order()});
  }
  for (int j = 1; j <= packed_count(order); ++j) {
    if (read_unformatted(unit, record) != 0 || record.size() < 8u * std::max(n, 0)) {
      return alm_bad_record;
    }
    at = 0;
    for (int k = 1; k <= n; ++k) {
      float re = 0, im = 0;
      take(record, at, re);
      take(record, at, im);
      a(j, k) = Complex(re, im);
    }
  }
  return alm_ok;
}

int write_alm_file(int unit, std::string_view title, int order, int n, std::span<const double> s,
                   const AmplitudeSet& a) {
  const std::string_view trimmed = trimmed_text(title);
  RecordWriter r1, r2, r3;
  r1.put(static_cast<std::int32_t>(trimmed.size()));
  r2.put_text(trimmed);
  r2.put(static_cast<std::int32_t>(order));
  r2.put(static_cast<std::int32_t>(n));
  for (int k = 0; k < n; ++k) r3.put(static_cast<float>(s[k]));
  if (write_unformatted(unit, r1.bytes) != 0 || write_unformatted(unit, r2.bytes) != 0 ||
      write_unformatted(unit, r3.bytes) != 0) {
    return alm_bad_record;
  }
  for (int j = 1; j <= packed_count(order); ++j) {
    RecordWriter r;
    for (int k = 1; k <= n; ++k) {
      r.put(static_cast<float>(a(j, k).real()));
      r.put(static_cast<float>(a(j, k).imag()));
    }
    if (write_unformatted(unit, r.bytes) != 0) return alm_bad_record;
  }
  return alm_ok;
}

}  // namespace

void loalms(std::string_view action, int unit, std::string_view file_name, std::string& title,
            int& order, int& n, std::span<double> s, AmplitudeSet& a, int& status,
            int point_capacity) {
  const bool reading = is_action(action, "READ");
  if (!reading && !is_action(action, "WRITE")) {
    say(loalms_wrong_action);
    status = alm_wrong_action;
    return;
  }
  status = alm_ok;
  OpenSpec spec;
  spec.form = FileForm::unformatted;
  spec.status = reading ? FileStatus::existing : FileStatus::replace;
  if (!reading) spec.role = FileRole::whole_file;  // a cut file never stands under its name
  const std::string name(significant_part(file_name));
  if (name.empty() || open_unit(unit, name, spec) != 0) {
    say(std::string(loalms_open_error) + "\"" + printable_text(name.substr(0, 80)) + "\".");
    status = alm_open_failed;
    return;
  }
  // Reading needs room for the build's largest set: J(Lmax) indices and 256 points.
  assert(!reading || (a.stride() >= packed_capacity() && a.points() >= max_amplitude_points));
  point_capacity = std::clamp(point_capacity, 1, max_amplitude_points);
  status = reading ? read_alm_file(unit, title, order, n, s, a, point_capacity)
                   : write_alm_file(unit, title, order, n, s, a);
  // A write that fails only at the close (a full disk) fails the call as well.
  if (close_unit(unit) != io_success && !reading && status == alm_ok) status = alm_bad_record;
  if (status == alm_bad_record) {
    say(loalms_fatal);
    say(" in file \"" + printable_text(name) + "\"");
  }
}

ShapeCoefficients::ShapeCoefficients()
    : f(packed_capacity(), Complex(0.0, 0.0)),
      active(packed_capacity(), 0),
      switches(packed_capacity(), {0, 0}) {}

namespace {

std::string ask_on_console(const std::string& old_name) {
  std::string name(file_question_length, ' ');
  asknam("Enter new file name", "flm", name);
  (void)old_name;
  return std::string(trimmed_text(name));
}

[[noreturn]] void refuse_flm(const std::string& name, std::string_view why) {
  fail(" LOFLMS ---E-: ", why, " in file \"", name, "\"");
}

// The largest K of the header: its I5 field keeps a blank before it, and q = 2K + 3 stays an
// int.
constexpr int max_series_half = 9999;

// True when the value prints in its fixed field with at least one blank before it, so that the
// free-format reader finds the field again: I5 for integers, F15.6 for reals.
bool fits_i5(int v) { return v > -1000 && v < 10000; }
bool fits_f15_6(double v) { return v > -999999.9999995 && v < 9999999.9999995; }

void read_flm_file(int unit, const std::string& name, ShapeCoefficients& c) {
  const int capacity = packed_capacity();
  std::string line;
  if (read_line(unit, line) != 0) refuse_flm(name, "no title line");
  c.title = padded_text(line.substr(0, std::min<std::size_t>(line.size(), 77)), c.title.size());
  // A carriage return is the end of a line to the reader: one among the 77 characters, which
  // the writer would put last on the title line, is taken as a blank so that the title the
  // file is written with reads back the same.
  std::replace(c.title.begin(), c.title.end(), '\r', ' ');
  int k = 0;
  if (read_list_directed(unit, {&k, &c.order, &c.count, &c.r0}) != 0) {
    refuse_flm(name, "unreadable header");
  }
  if (k < 0 || k > max_series_half || !fits_f15_6(c.r0)) {
    refuse_flm(name, "series count or length scale beyond the table");
  }
  c.series_count = 2 * k + 3;
  // The counts decide how far the arrays are written: check them before any coefficient.
  if (c.order < 0 || c.order > max_order() || c.count < 0 || c.count > capacity) {
    refuse_flm(name, "order or coefficient count beyond the table");
  }
  c.f.assign(capacity, Complex(0.0, 0.0));
  c.active.assign(capacity, 0);
  c.switches.assign(capacity, {0, 0});
  // The switches of a coefficient travel with it: stored by its packed index first, then put
  // in packed order, the order in which the writer puts the coefficients out.
  std::vector<std::array<int, 2>> switches_at(capacity, {0, 0});
  for (int i = 0; i < c.count; ++i) {
    int l = 0, m = 0;
    double re = 0, im = 0;
    std::array<int, 2> pair{0, 0};
    // The writer puts the title, the header and each coefficient on a line of its own: the
    // coefficient's line is looked at first, and a value on it that cannot be data refused
    // with the file, the line and the value, then the line is read as the format reads it.
    if (std::string row; read_line(unit, row) == 0) {
      static constexpr std::string_view names[] = {"l", "m", "the real part", "the imaginary part"};
      const std::string refusal =
          detail::unusable_row_text(row, static_cast<std::size_t>(i) + 3, name, names, 4);
      if (!refusal.empty())
        fail(" LOFLMS ---E-: unusable coefficient line in file \"", name, "\"\n", refusal);
      backspace_unit(unit);
    }
    if (read_list_directed(unit, {&l, &m, &re, &im, &pair[0], &pair[1]}) != 0) {
      refuse_flm(name, "unreadable coefficient line");
    }
    if (l < 0 || l > c.order || m < 0 || m > l) {
      refuse_flm(name, "coefficient (l, m) outside the table");
    }
    if (!fits_f15_6(re) || !fits_f15_6(im) || !fits_i5(pair[0]) || !fits_i5(pair[1])) {
      refuse_flm(name, "coefficient value beyond its field");
    }
    const int j = indxlm(l, m);
    if (c.active[j - 1] == 1) refuse_flm(name, "repeated coefficient (l, m)");
    c.active[j - 1] = 1;
    c.f[j - 1] = Complex(re, im);
    switches_at[j - 1] = pair;
  }
  int pair = 0;
  for (int j = 0; j < capacity; ++j) {
    if (c.active[j] == 1) c.switches[pair++] = switches_at[j];
  }
}

// Why the coefficients cannot be written so that the reader gets them back, or empty.
std::string_view unwritable_flm(const ShapeCoefficients& c) {
  const int half = (c.series_count - 3) / 2;
  if (half < 0 || half > max_series_half || !fits_f15_6(c.r0)) {
    return "series count or length scale beyond the table";
  }
  if (c.order < 0 || c.order > max_order()) return "order or coefficient count beyond the table";
  int present = 0;
  for (int j = 0; j < packed_count(c.order); ++j) {
    if (c.active[j] != 1) continue;
    if (!fits_f15_6(c.f[j].real()) || !fits_f15_6(c.f[j].imag()) ||
        !fits_i5(c.switches[present][0]) || !fits_i5(c.switches[present][1])) {
      return "coefficient value beyond its field";
    }
    ++present;
  }
  if (present != c.count) return "order or coefficient count beyond the table";
  return {};
}

// Writes the file; returns the first failed write status, or 0.
int write_flm_file(int unit, const ShapeCoefficients& c) {
  // A77 writes the leftmost 77 characters of the (80-character) title.
  int io = write_formatted(unit, "(a77)",
                           {padded_text(c.title, std::max<std::size_t>(c.title.size(), 77))});
  if (io == io_success) {
    io = write_formatted(unit, "(3i5,f15.6)", {(c.series_count - 3) / 2, c.order, c.count, c.r0});
  }
  int pair = 0;
  for (int l = 0; l <= c.order && io == io_success; ++l) {
    for (int m = 0; m <= l && io == io_success; ++m) {
      const int j = indxlm(l, m) - 1;
      if (c.active[j] != 1) continue;
      io = write_formatted(
          unit, "(2i5,2f15.6,2i5)",
          {l, m, c.f[j].real(), c.f[j].imag(), c.switches[pair][0], c.switches[pair][1]});
      ++pair;
    }
  }
  return io;
}

}  // namespace

void loflms(std::string_view action, int unit, std::string& file_name, ShapeCoefficients& c,
            const FileNameQuestion& ask) {
  const bool reading = is_action(action, "READ");
  if (!reading && !is_action(action, "WRITE")) fail(loflms_wrong_action);
  // What the reader would refuse or misread is not written at all.
  if (!reading) {
    if (const std::string_view why = unwritable_flm(c); !why.empty()) {
      refuse_flm(std::string(significant_part(file_name)), why);
    }
  }
  OpenSpec spec;
  spec.status = reading ? FileStatus::existing : FileStatus::replace;
  if (!reading) spec.role = FileRole::whole_file;  // a cut file never stands under its name
  std::string name(significant_part(file_name));
  while (open_unit(unit, name, spec) != 0) {
    const std::string refusal = " LOASAV: Error  --  cannot open file  " + name;
    say(refusal);
    note_refused_answer(refusal);
    name = ask ? ask(name) : ask_on_console(name);
  }
  if (name != significant_part(file_name)) {
    file_name = file_name.size() >= name.size() ? padded_text(name, file_name.size()) : name;
  }
  if (reading) {
    try {
      read_flm_file(unit, name, c);
    } catch (...) {
      close_unit(unit);
      throw;
    }
    close_unit(unit);
    return;
  }
  const int written = write_flm_file(unit, c);
  if (close_unit(unit) != io_success || written != io_success) {
    refuse_flm(name, "write error");
  }
}

Complex flmarb(int l, int m, std::span<const double> envelope) {
  const AngularTables& t = angular_tables();
  const FactorialTables& f = factorial_tables();
  const std::span<const double> column(&t.legendre[(indxlm(l, m) - 1) * legendre_nodes],
                                       legendre_nodes);
  double re = 0.0, im = 0.0;
  for (int k = 0; k < t.count; ++k) {
    const double p = arbff(column, legendre_nodes, legendre_node_step, 1.0 + t.cos_theta[k]);
    const int row = static_cast<int>(318.30988618379064 * t.phi[k] + 1.5) - 1;
    re += envelope[k] * p * t.cos_m(row, m);
    im -= envelope[k] * p * t.sin_m(row, m);
  }
  const double norm = std::sqrt(12.566370614359172 * (2 * l + 1) * f.fact[l - m] / f.fact[l + m]);
  return Complex(re, im) * (norm / t.count);
}

int flmshape(std::span<const double> envelope, int order, ShapeCoefficients& c) {
  const int used = packed_count(order);
  int pair = 0;
  for (int l = 0; l <= order; ++l) {
    for (int m = 0; m <= l; ++m) {
      const int j = indxlm(l, m) - 1;
      c.f[j] = flmarb(l, m, envelope) / c.r0;
      c.active[j] = 1;
      c.switches[pair++] = {1, m == 0 ? 0 : 1};
    }
  }
  for (int j = used; j < static_cast<int>(c.active.size()); ++j) c.active[j] = 0;
  c.order = order;
  c.count = used;
  return used;
}

double flmrad(std::span<const Complex> f, int order, double scale, std::span<const int> flags,
              std::span<double> radius) {
  const AngularTables& t = angular_tables();
  const FactorialTables& fact = factorial_tables();
  // Rows of the azimuth table lie at ψ_i = iπ/1000.
  constexpr double rows_per_radian = 318.30988618379064;
  double all = 0.0, negative = 0.0;
  for (int k = 0; k < t.count; ++k) {
    const double position = std::clamp(t.phi[k] * rows_per_radian, 0.0, harmonic_rows - 1.0);
    const int row = std::min(static_cast<int>(position), harmonic_rows - 2);
    const double part = position - row;
    double e = 0.0;
    for (int l = 0; l <= order; ++l) {
      double sum = 0.0;
      for (int m = 0; m <= l; ++m) {
        const int j = indxlm(l, m);
        if (flags[j - 1] < 1) continue;
        const std::span<const double> column(&t.legendre[(j - 1) * legendre_nodes], legendre_nodes);
        const double p = arbff(column, legendre_nodes, legendre_node_step, 1.0 + t.cos_theta[k]);
        if (m == 0) {
          sum += f[j - 1].real() * p;
          continue;
        }
        const double c = t.cos_m(row, m) + part * (t.cos_m(row + 1, m) - t.cos_m(row, m));
        const double s = t.sin_m(row, m) + part * (t.sin_m(row + 1, m) - t.sin_m(row, m));
        sum += 2.0 * std::sqrt(fact.fact[l - m] / fact.fact[l + m]) * p *
               (f[j - 1].real() * c - f[j - 1].imag() * s);
      }
      e += std::sqrt((2 * l + 1) / 12.566370614359172) * sum;
    }
    radius[k] = scale * e;
    all += e * e;
    if (e < 0) negative += e * e;
  }
  return std::sqrt(negative / std::max(all, 1e-30));
}

void almcpy(const AmplitudeSet& source, int order, int n, AmplitudeSet& destination) {
  const int count = packed_count(order);
  for (int k = 1; k <= n; ++k) {
    std::copy(source.point(k), source.point(k) + count, destination.point(k));
  }
}

}  // namespace pelmo
