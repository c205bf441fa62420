// The two-body tools' files. Degrees leave the bench as radians × 180 / 3.1415926 and come
// back as degrees × 3.1415925 / 180 with 3.1415925 in single precision (the drivers' own
// constants, which the tools' start values and the moved bodies both depend on).
#include "two_body_files.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>
#include <system_error>

#include "num/dense.hpp"          // for matmat
#include "num/sorting.hpp"        // for minmax
#include "placement.hpp"          // for relativetransform, matrixtoeulerd
#include "startup.hpp"            // for amplitude_stem
#include "sys/fixed_text.hpp"    // for trimmed_text, significant_part, padded_text
#include "sys/format.hpp"        // for format_text, list_directed_text, read_list_directed
#include "sys/number_text.hpp"   // for r02c2r1
#include "sys/word_parser.hpp"   // for nwords, r02cls

namespace pelmo::modelbench {

namespace {

// duorefine2's spatial steps each way from the start shift.
constexpr int homodimer_spatial_steps = 2;

constexpr double degrees_per_radian = 180.0 / 3.1415926;
constexpr std::size_t result_text_length = 30;
constexpr std::size_t fit_line_length = 256;
// The homodimer frame's quarter and half turn, single-precision constants added in double.
constexpr double quarter_turn = static_cast<double>(1.5707963f);
constexpr double half_turn = static_cast<double>(3.1415925f);

std::string line(std::string_view text) { return std::string(text) + "\n"; }
std::string name_line(std::string_view name) { return line(trimmed_text(name)); }
std::string amplitude_line(std::string_view name) { return line(amplitude_file_name(name)); }
std::string fixed_line(double value) { return line(fixed_answer(value)); }
std::string group_line(std::string_view group) { return line(padded_text(group, 4)); }

std::string triple_lines(const std::array<double, 3>& v) {
  return fixed_line(v[0]) + fixed_line(v[1]) + fixed_line(v[2]);
}

int mode_index(int fitmode) { return fitmode >= 1 && fitmode <= 3 ? fitmode - 1 : 0; }

// The text of characters first..last (1-based), 30 characters; blank for an empty range.
std::string cut(std::string_view text, int first, int last) {
  if (first < 1 || last < first) return std::string(result_text_length, ' ');
  const auto from = static_cast<std::size_t>(first - 1);
  const auto count = std::min(text.size(), static_cast<std::size_t>(last)) - from;
  return padded_text(text.substr(std::min(from, text.size()), count), result_text_length);
}

// Words 1..n of a text split at blanks (r02cls), each converted by r02c2r1 (0 when absent).
std::vector<double> word_values(std::string_view text, int n) {
  std::vector<std::string> words(static_cast<std::size_t>(n), std::string(result_text_length, ' '));
  int status = 0;
  r02cls(text, words, n, 1, " ", "", status);
  std::vector<double> values;
  for (const std::string& w : words) {
    int converted = 0;
    values.push_back(r02c2r1(w, converted));
  }
  return values;
}

}  // namespace

std::string amplitude_file_name(std::string_view name) {
  constexpr std::string_view extension = ".alm";
  std::string file(trimmed_text(name));
  const bool has_extension =
      file.size() > extension.size() &&
      std::equal(extension.begin(), extension.end(), file.end() - static_cast<long>(extension.size()),
                 [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                             std::tolower(static_cast<unsigned char>(b)); });
  return has_extension ? file : file + std::string(extension);
}

void offer_written_amplitudes(Scene& scene) {
  std::string* const boxes[] = {&scene.almfile1, &scene.almfile2};
  for (int b = 1; b <= std::min(scene.nbody, 2); ++b) {
    std::string& box = *boxes[b - 1];
    const std::string stem = amplitude_stem(scene.bodyfile[b]);
    if (stem.empty() || trimmed_text(box) != stem) continue;
    std::error_code error;
    if (std::filesystem::exists(stem + ".alm", error)) continue;
    if (std::filesystem::is_regular_file(stem + "00.alm", error)) box = stem + "00";
  }
}

std::string tool_word(int fitmode, bool refine) {
  const int i = mode_index(fitmode);
  return refine ? refine_tools[i] : compute_tools[i];
}

std::string answer_file_name(std::string_view tool) { return std::string(tool) + ".cmd"; }
std::string status_file_name(std::string_view tool) { return std::string(tool) + ".err"; }

std::string error_marker(std::string_view tool) {
  std::string word(tool);
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "  " + word + " --E-";
}

std::string fixed_answer(double value) { return format_text("(F11.4)", {value}); }
std::string count_answer(int value) { return format_text("(I5)", {value}); }
std::string free_answer(int value) { return list_directed_text({value}); }

Vec3 centre_entry(const Scene& scene, int b) {
  const float* p = scene.atxyz[std::max(scene.lastatom[b], 1)];
  return {p[0], p[1], p[2]};
}

Mat4d centred_matrix(const Scene& scene, int b) {
  Mat4d m{};
  for (std::size_t k = 0; k < 16; ++k) m[k] = scene.bodymat[b][k];
  const Vec3 c = centre_entry(scene, b);
  for (std::size_t k = 0; k < 3; ++k) m[12 + k] = c[k];
  return m;
}

Mat4d homodimer_turn(double theta) {
  Mat4d u{};
  u[0] = std::cos(theta), u[2] = -std::sin(theta);   // column 1
  u[5] = 1.0;                                        // column 2
  u[8] = std::sin(theta), u[10] = std::cos(theta);   // column 3
  u[15] = 1.0;
  return u;
}

TwoBodyGeometry two_body_geometry(const Scene& scene, int fitmode) {
  TwoBodyGeometry g;
  const Mat4d a = centred_matrix(scene, 1);
  double alpha = 0, beta = 0, gamma = 0;
  if (mode_index(fitmode) == 0) {
    relativetransform(a, centred_matrix(scene, 2), alpha, beta, gamma, g.shift);
  } else if (mode_index(fitmode) == 1) {
    const double cx = a[12], cy = a[13], cz = a[14];
    const double r = std::sqrt(cx * cx + cz * cz);
    const double phi = r == 0.0 ? 0.0 : std::atan2(cz / r, cx / r);
    g.theta = phi + quarter_turn + half_turn;
    const Mat4d u = homodimer_turn(g.theta);
    Mat4d x{};
    matmat(4, 4, u, a, x);
    matrixtoeulerd(x, alpha, beta, gamma);
    g.distance = u[2] * cx + u[6] * cy + u[10] * cz;
    g.centre_y = cy;
  } else {
    matrixtoeulerd(a, alpha, beta, gamma);
    g.shift = {a[12], a[13], a[14]};
  }
  g.angles = {alpha * degrees_per_radian, beta * degrees_per_radian, gamma * degrees_per_radian};
  return g;
}

std::array<double, 3> refine_rotation_centre(const Scene& scene) {
  const int residue = scene.centreres[2];
  const int entry = scene.lastatom[1] + residue;
  if (residue > 0 && entry < scene.lastatom[2]) {
    const float* p = scene.atxyz0[entry];
    return {p[0], p[1], p[2]};
  }
  return scene.bodycend[2];
}

std::string compute_answers(const Scene& s, const TwoBodyGeometry& g) {
  const std::string head = name_line(s.datapath) + line(free_answer(s.sunits)) + fixed_line(s.frange);
  switch (mode_index(s.fitmode)) {
    case 0:
      return head + amplitude_line(s.almfile1) + fixed_line(s.afact1) + amplitude_line(s.almfile2) +
             fixed_line(s.afact2) + triple_lines(g.angles) + triple_lines(g.shift) +
             name_line(s.fitfile) + line("n");
    case 1:
      // One position only: no spatial or angular steps.
      return name_line(s.fitfile) + head + amplitude_line(s.almfile1) + triple_lines(g.angles) +
             fixed_line(g.distance) + line(" 1.0") + line(" 0") + line(" 5.0") + line(" 0");
    default:
      return name_line(s.fitfile) + head + amplitude_line(s.almfile1) + group_line(s.symgroup) +
             triple_lines(g.angles) + triple_lines(g.shift);
  }
}

std::string refine_answers(const Scene& s, const TwoBodyGeometry& g,
                           const std::array<double, 3>& centre) {
  const std::string head = name_line(s.fitfile) + name_line(s.datapath) +
                           line(free_answer(s.sunits)) + fixed_line(s.frange) +
                           amplitude_line(s.almfile1);
  // The grids of the three programs: one spatial step and two angular (heterodimer), two and
  // five (homodimer), one and three with the orders 18 and 10 (symmetric).
  switch (mode_index(s.fitmode)) {
    case 0:
      return head + fixed_line(s.afact1) + amplitude_line(s.almfile2) + fixed_line(s.afact2) +
             triple_lines(g.angles) + triple_lines(g.shift) + triple_lines(centre) +
             fixed_line(s.spacestep) + line(count_answer(1)) + fixed_line(s.angstep) +
             line(count_answer(2));
    case 1:
      return head + triple_lines(g.angles) + fixed_line(g.distance) + fixed_line(s.spacestep) +
             line(count_answer(homodimer_spatial_steps)) + fixed_line(s.angstep) +
             line(count_answer(5));
    default:
      return head + group_line(s.symgroup) + triple_lines(g.angles) + triple_lines(g.shift) +
             fixed_line(s.spacestep) + line(count_answer(1)) + fixed_line(s.angstep) +
             line(count_answer(3)) + line("18") + line("10");
  }
}

bool is_contact_refusal(std::string_view message) {
  const std::size_t first = message.find_first_not_of(' ');
  return first != std::string_view::npos && message.substr(first).starts_with(contact_refusal);
}

std::string contact_refusal_hint(const Scene& s, const TwoBodyGeometry& g) {
  // The Space increment is set in the parameter panel, which this panel keeps greyed: the
  // steps name the way there and back.
  constexpr std::string_view farther =
      "or search farther: Finish, raise the Space increment in Commands, Parameters, and ";
  switch (mode_index(s.fitmode)) {
    case 1: {
      const double reach = homodimer_spatial_steps * s.spacestep;
      char shifts[96];
      std::snprintf(shifts, sizeof shifts, "Shifts from %.2f to %.2f were tried: ", g.distance - reach,
                    g.distance + reach);
      return shifts + std::string("move body 1 nearer the Y axis (its two-fold axis), ") + std::string(farther) +
             "open Modelling, Homodimer again.";
    }
    case 0:
      return "Move body 2 so that it touches body 1, " + std::string(farther) + "open Modelling, Heterodimer again.";
    default:
      // A symmetry item takes every body in the scene as the subunit: the mates body goes
      // first, so that the item builds the mates of body 1 again instead of adding a body.
      return "Move body 1 so that it touches its mates, or search farther: Finish, take the mates away "
             "(Remove body), raise the Space increment in Commands, Parameters, and choose Multimer, " +
             std::string(trimmed_text(s.symgroup)) + " Symmetry again.";
  }
}

bool status_failed(std::string_view first_line, const std::vector<std::string>& tools) {
  return std::any_of(tools.begin(), tools.end(), [&](const std::string& tool) {
    return first_line.substr(0, error_marker(tool).size()) == error_marker(tool);
  });
}

ResultTexts cut_result_texts(std::string_view line, int angles_from) {
  std::size_t n = line.size();
  while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\0')) --n;
  // Positions of this line only (1-based, of the character before the label).
  int shift_at = -1, chi_at = -1;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (line[i] == 'S' && line[i + 1] == 'h') shift_at = static_cast<int>(i);
    if (line[i] == 'C' && line[i + 1] == 'h') chi_at = static_cast<int>(i);
  }
  ResultTexts t;
  const std::string blank(result_text_length, ' ');
  t.angles = shift_at < 0 ? blank : cut(line, angles_from, shift_at);
  t.shift = shift_at < 0 || chi_at < 0 ? blank : cut(line, shift_at + 1, chi_at);
  t.chi = chi_at < 0 ? blank : cut(line, chi_at + 1, static_cast<int>(n));
  return t;
}

std::array<double, 3> refined_shift(std::string_view shift_text, int fitmode) {
  std::array<double, 3> shift{0, 0, 0};
  if (mode_index(fitmode) == 2) {
    // symduo writes ' Shift: ',3F8.3: its fields follow the label and its blank.
    constexpr std::size_t fields_from = 7;
    double x = 0, y = 0, z = 0;
    const std::string_view fields = shift_text.substr(std::min(fields_from, shift_text.size()));
    if (read_formatted(fields, "(3F8.3)", {&x, &y, &z}) == 0) shift = {x, y, z};
    return shift;
  }
  if (mode_index(fitmode) == 1) {
    shift[2] = word_values(shift_text, 2)[1];
    return shift;
  }
  const std::vector<double> v = word_values(shift_text, 4);
  return {v[1], v[2], v[3]};
}

std::array<double, 3> refined_angles(std::string_view first_line, int fitmode) {
  double a = 0, b = 0, c = 0;
  // duorefine2 and symduo are read in free form first; their fields of 8 characters (5F8.3 and
  // 7F8.3) run into each other before a negative value, which the free read refuses.
  const bool free_read =
      mode_index(fitmode) != 0 && read_list_directed(first_line, {&a, &b, &c}) == 0;
  if (!free_read && read_formatted(first_line, "(3F8.3)", {&a, &b, &c}) != 0) return {0, 0, 0};
  return {a, b, c};
}

FitTable read_fit_table(std::string_view text) {
  FitTable table;
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view l = text.substr(at, end - at);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    at = end + 1;
  }
  if (lines.size() < 2) return table;
  const int words = nwords(lines[1].substr(0, fit_line_length));
  const int m = words - 1;
  if (m < 1) return table;
  const int stored = std::min(m, fit_columns);
  table.columns.assign(static_cast<std::size_t>(stored), {});
  std::vector<double> row(static_cast<std::size_t>(m) + 1);
  std::vector<FormatTarget> targets;
  for (double& v : row) targets.emplace_back(&v);
  // One row a line from line 2 on; a blank line is passed over as the free read would.
  int rows = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (trimmed_text(lines[i]).empty()) continue;
    if (read_list_directed(lines[i], targets) != 0) return table;
    if (rows++ >= fit_rows) continue;
    table.s.push_back(row[0]);
    for (int j = 0; j < stored; ++j)
      table.columns[static_cast<std::size_t>(j)].push_back(row[static_cast<std::size_t>(j) + 1]);
  }
  table.complete = !table.s.empty();
  return table;
}

void log_intensities(FitTable& table) {
  for (std::vector<double>& column : table.columns)
    for (double& v : column) v = std::log10(std::fabs(v + 1e-16));
}

FitLimits fit_limits(const FitTable& table) {
  FitLimits l;
  if (table.s.empty()) return l;
  minmax(table.s, l.x_min, l.x_max);
  bool first = true;
  for (const std::vector<double>& column : table.columns) {
    double lo = 0, hi = 0;
    minmax(column, lo, hi);
    l.y_min = first ? lo : std::min(l.y_min, lo);
    l.y_max = first ? hi : std::max(l.y_max, hi);
    first = false;
  }
  auto widen = [](double& low, double& high) {
    if (low != high) return;
    const double a = low, b = high;
    low = a - (std::fabs(a) + 1e-16) / 10.0;
    high = b + (std::fabs(b) + 1e-16) / 10.0;
  };
  widen(l.x_min, l.x_max);
  widen(l.y_min, l.y_max);
  return l;
}

}  // namespace pelmo::modelbench
