// The inputs of phasebead: the master file (desired phase values and the settings' control
// files), each control file (resolution, title, point count and the curve lines) and each
// curve's data file, with the resolution tables of every setting.
#include "input_files.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "report.hpp"                   // for to_screen, to_both
#include "sasdata/curve_rebinning.hpp"  // for resolution_stride
#include "sasdata/guinier_porod.hpp"    // for estrg
#include "sasdata/resolution.hpp"       // for resol
#include "sys/data_rows.hpp"            // for refused_data_row
#include "sys/failure.hpp"              // for fail
#include "sys/file_identity.hpp"        // for unopened_input_text
#include "sys/fixed_text.hpp"           // for significant_part
#include "sys/format.hpp"               // for read_list_directed, list_directed_text
#include "sys/line_input.hpp"           // for note_refused_answer
#include "sys/units.hpp"                // for open_unit, read_line

namespace pelmo::phasebead {
namespace {

constexpr int control_unit = 7;
constexpr int data_unit = 8;
constexpr int resolution_unit = 9;

std::string cut(std::string_view text, std::size_t length) {
  return std::string(significant_part(text.substr(0, std::min(text.size(), length))));
}

bool open_existing(int unit, const std::string& path) {
  if (path.empty() || !std::filesystem::is_regular_file(path)) return false;
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  return open_unit(unit, path, spec) == 0;
}

// A record that must be there: its loss stops the run naming the file and the record.
std::string needed_line(int unit, const std::string& file, int record) {
  std::string line;
  if (read_line(unit, line) != 0) {
    fail(" Error -- file ", file, " ends before record ", std::to_string(record));
  }
  return line;
}

void needed_values(int unit, const std::string& file, int record,
                   std::initializer_list<FormatTarget> targets) {
  const int status = read_list_directed(unit, targets);
  if (status == io_end_of_file) {
    fail(" Error -- file ", file, " ends before record ", std::to_string(record));
  }
  if (status != 0) fail(" Error -- bad value in file ", file, " record ", std::to_string(record));
}

int word_count(std::string_view line) {
  int count = 0;
  bool in_word = false;
  for (char c : line) {
    const bool blank = c == ' ' || c == '\t' || c == ',';
    if (!blank && !in_word) ++count;
    in_word = !blank;
  }
  return count;
}

// The most characters of a number of a data line.
constexpr std::size_t word_limit = 80;

// A data row (sys/data_rows.hpp) of the curve whose s, I or σ cannot be computed with stops the
// run with the file, the line and the value, wherever the row stands: taken for a header line
// it would drop the points before it, taken as a point it makes the fit no number.
void refuse_unusable_row(const std::string& line, int record, const Curve& curve) {
  const std::string refusal =
      detail::refused_data_row(line, static_cast<std::size_t>(record), curve.file, 3, word_limit);
  if (!refusal.empty()) fail(refusal);
}

// Reads one curve's data file (open on data_unit) onto the setting's grid.
void read_data_file(Run& run, Setting& setting, Curve& curve) {
  int columns = 0;
  int record = 0;
  for (;;) {
    std::string line;
    ++record;
    if (read_line(data_unit, line) != 0) {
      fail(" Error -- data file ", curve.file, " holds no data line");
    }
    refuse_unusable_row(line, record, curve);
    double s = 0, i = 0;
    if (read_list_directed(std::string_view(line).substr(0, std::min<std::size_t>(80, line.size())),
                           {&s, &i}) == 0 &&
        s >= 0 && i != 0) {
      columns = word_count(line.substr(0, std::min<std::size_t>(80, line.size())));
      backspace_unit(data_unit);
      --record;
      break;
    }
  }
  const int n = setting.n;
  setting.s.assign(n, 0.0);
  curve.intensity.assign(n, 0.0);
  curve.sigma.assign(n, 0.0);
  for (int p = 0; p < n; ++p) {
    double s = 0, i = 0, e = 0;
    // The line is looked at first, then read as the format reads it (from the unit).
    if (std::string line; read_line(data_unit, line) == 0) {
      refuse_unusable_row(line, record + p + 1, curve);
      backspace_unit(data_unit);
    }
    if (columns < 3) {
      needed_values(data_unit, curve.file, record + p + 1, {&s, &i});
      e = 0.05 * i;
    } else {
      needed_values(data_unit, curve.file, record + p + 1, {&s, &i, &e});
    }
    setting.s[p] = s * setting.unit;
    curve.intensity[p] = std::abs(i - curve.constant) * curve.scale;
    curve.sigma[p] = std::abs(e * curve.scale) + run.tiny;
  }
  close_unit(data_unit);
  curve.normaliser = 0.0;
  for (int p = 0; p < n; ++p) {
    const double ratio = curve.intensity[p] / curve.sigma[p];
    curve.normaliser += ratio * ratio;
  }
  if (!(curve.normaliser > 0.0)) {
    fail(" Error -- the intensities of ", curve.file, " are all zero");
  }
  curve.rg_experiment = 0.0;
  if (setting.guinier >= 0) {
    int nrg = 0;
    double rg_sigma = 0, i0 = 0, i0_sigma = 0, p = 0;
    estrg(n, setting.s, curve.intensity, curve.sigma, nrg, setting.guinier, curve.rg_experiment,
          rg_sigma, i0, i0_sigma, p);
  }
}

// The curve lines of a control file (after record 4).
void read_curves(Run& run, Setting& setting) {
  std::string line;
  while (static_cast<int>(setting.curves.size()) < max_curves &&
         read_line(control_unit, line) == 0) {
    if (line.empty() || line[0] == ' ') continue;
    Curve curve;
    std::string name;
    double c[4] = {0, 0, 0, 0};
    if (read_list_directed(line, {&name, &c[0], &c[1], &c[2], &c[3], &curve.scale, &curve.constant,
                                  &curve.weight}) != 0) {
      continue;
    }
    curve.file = cut(name, 15);
    std::copy(c, c + 4, curve.contrast.begin());
    if (curve.scale == 0.0) curve.scale = 1.0;
    if (!open_existing(data_unit, curve.file)) continue;
    text_to_both("Reading file ", curve.file);
    read_data_file(run, setting, curve);
    run.weight_sum += curve.weight;
    setting.curves.push_back(std::move(curve));
  }
}

}  // namespace

bool read_control_file(Run& run, Setting& setting, int number) {
  if (!open_existing(control_unit, setting.control)) {
    note_refused_answer(unopened_input_text(setting.control));
    return false;
  }
  to_both("");
  text_to_both(" Control file ", setting.control);
  const std::string& file = setting.control;
  std::string resolution_name;
  needed_values(control_unit, file, 1, {&resolution_name, &setting.set});
  setting.resolution_file = cut(resolution_name, 20);
  std::string unused;
  needed_values(control_unit, file, 2, {&unused});
  setting.title = cut(needed_line(control_unit, file, 3), 60);
  int count = 0;
  needed_values(control_unit, file, 4, {&count});
  setting.unit = count < 0 ? 0.1 : 1.0;
  setting.n = std::abs(count);
  if (setting.n < 1 || setting.n > max_points) {
    fail(" Error -- control file ", file, ": ", std::to_string(setting.n),
         " points per curve, at most 500 allowed");
  }
  to_screen("");
  to_both(list_directed_text({" Setup ", number, " : ", setting.n, "  data points"}));
  to_both(" Resolution file  " + padded_text(setting.resolution_file, 20) + ",  setting " +
          std::to_string(setting.set));
  if (count < 0) to_both(" Angular units 1/nm transformed to 1/Angstroms");
  to_both("Setting title: " + setting.title);
  to_screen("");
  read_curves(run, setting);
  close_unit(control_unit);
  if (setting.curves.empty()) fail(" Error -- control file ", file, " names no readable curve");
  setting.nodes.assign(static_cast<std::size_t>(resolution_stride) * setting.n, 0.0);
  setting.weights.assign(setting.nodes.size(), 0.0);
  // Twenty integration points per s point (resol gives one without a resolution file).
  setting.nfold = max_fold;
  resol(resolution_unit, setting.s, setting.n, setting.resolution_file, setting.set, setting.nfold,
        0, resolution_stride, setting.nodes, setting.weights);
  for (const Curve& c : setting.curves) run.weighted_points += setting.n * c.weight;
  return true;
}

bool read_master_file(Run& run, const std::string& path) {
  constexpr int master_unit = 2;
  if (!open_existing(master_unit, path)) {
    note_refused_answer(unopened_input_text(path));
    return false;
  }
  text_to_log("Master file name", path);
  run.settings.clear();
  run.weight_sum = run.weighted_points = 0.0;
  needed_line(master_unit, path, 1);
  double* v = run.desired_volume.data();
  double* g = run.desired_rg.data();
  int* n = run.desired_graphs.data();
  needed_values(master_unit, path, 2, {&v[0], &v[1], &v[2], &v[3]});
  needed_values(master_unit, path, 3, {&g[0], &g[1], &g[2], &g[3]});
  needed_values(master_unit, path, 4, {&n[0], &n[1], &n[2], &n[3]});
  std::vector<Setting> list;
  std::string line;
  while (static_cast<int>(list.size()) < max_settings && read_line(master_unit, line) == 0) {
    Setting setting;
    std::string name;
    if (read_list_directed(line, {&name, &setting.guinier}) != 0) continue;
    setting.control = cut(name, 20);
    list.push_back(std::move(setting));
  }
  close_unit(master_unit);
  for (std::size_t t = 0; t < list.size(); ++t) {
    if (!read_control_file(run, list[t], static_cast<int>(t + 1))) return false;
  }
  if (list.empty()) fail(" Error -- master file ", path, " names no setting");
  // The mean scale factor and the discrepancy divide by the summed weights.
  if (!(run.weight_sum > 0.0) || !(run.weighted_points > 0.0)) {
    fail(" Error -- the weights of the curves of ", path, " do not sum to a positive value");
  }
  run.settings = std::move(list);
  return true;
}

}  // namespace pelmo::phasebead
