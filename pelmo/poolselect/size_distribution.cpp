// mixy: the pool's and the selection's histograms of maximum size and Rg on one bin grid. The
// selected values pass through an intermediate file (two decimals, as the analysis has always
// taken them back), which is deleted once read.
#include "size_distribution.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "job_names.hpp"       // for name_base, job_prefix, job_folder, path_exists
#include "sys/dialogue.hpp"    // for askdnum, askans
#include "sys/directory.hpp"   // for delete_files
#include "sys/failure.hpp"     // for fail
#include "sys/fixed_text.hpp"  // for trimmed_text
#include "sys/format.hpp"      // for format_text, read_list_directed, write_formatted
#include "sys/messages.hpp"    // for i05mes
#include "sys/units.hpp"       // for open_unit, close_unit, read_line

namespace pelmo::poolselect {
namespace {

constexpr int size_list_unit = 21;
constexpr int frequency_unit = 22;
constexpr int intermediate_unit = 23;
// Length of the smoothing answer.
constexpr std::size_t smoothing_answer_length = 20;

// What one parameter's analysis writes: names, labels and the mean it takes.
struct Parameter {
  const char* intermediate_stem;
  const char* distribution_stem;
  const char* labels[4];
  const char* column_header;
  bool root_mean_square;  // Rg: √(Σ v² / n); maximum size: Σ v / n
};

const Parameter maximum_size = {
    "Size_inter",
    "Size_distr",
    {"             Average  Maximum Size =", "            Histogram Maximum Size =",
     "       Pool  Average  Maximum Size =", "       Pool Histogram Maximum Size ="},
    "      Size    Pool freq.    Sel. freq.",
    false};
const Parameter radius_of_gyration = {
    "Rg_inter",
    "Rg_distr",
    {"       Average  Radius of gyration =", "      Histogram Radius of gyration =",
     " Pool  Average  Radius of gyration =", " Pool Histogram Radius of gyration ="},
    "       Rg     Pool freq.    Sel. freq.",
    true};

// The mean of the values as the parameter takes it over `total` entries.
double parameter_average(const Parameter& parameter, std::span<const double> values,
                         double total) {
  double sum = 0.0;
  for (const double v : values) sum += parameter.root_mean_square ? v * v : v;
  return parameter.root_mean_square ? std::sqrt(sum / total) : sum / total;
}

// Reads the size list open on its unit: `wanted` records, or with wanted < 0 to its end.
// Returns false when more than the entries the analysis holds are there.
bool read_size_list(int wanted, std::vector<SizeEntry>& entries) {
  while (wanted < 0 || static_cast<int>(entries.size()) < wanted) {
    SizeEntry entry;
    const int status =
        read_list_directed(size_list_unit, {&entry.model, &entry.rg, &entry.size});
    if (status != 0) {
      if (wanted >= 0) fail(short_size_list_text, unit_file_name(size_list_unit));
      break;
    }
    if (static_cast<int>(entries.size()) == max_distribution_entries) return false;
    entries.push_back(entry);
  }
  return true;
}

// The frequency file's path: in the current folder, else in the job folder; empty when
// neither holds it. prefix becomes "" or the job folder with its separator.
std::string find_frequency_file(const std::string& name, const std::string& job_number,
                                std::string& prefix) {
  prefix.clear();
  if (path_exists(name)) return name;
  prefix = job_prefix(job_number);
  if (path_exists(prefix + name)) return prefix + name;
  return {};
}

// Writes, for every frequency record (m, c), c records of every size-list entry numbered m,
// at most `occurrences` in all (more would never be read back).
void write_selected_values(const std::string& frequency_path, const std::string& intermediate,
                           const std::vector<SizeEntry>& entries, const Parameter& parameter,
                           int occurrences) {
  OpenSpec reading;
  reading.status = FileStatus::existing;
  reading.read_only = true;
  if (open_unit(frequency_unit, frequency_path, reading) != 0) fail(no_frequency_file_text);
  OpenSpec writing;
  writing.status = FileStatus::replace;
  writing.role = FileRole::log;
  open_unit(intermediate_unit, intermediate, writing);
  std::string line;
  read_line(frequency_unit, line);
  read_line(frequency_unit, line);
  int written = 0;
  int model = 0, count = 0;
  while (written < occurrences && read_list_directed(frequency_unit, {&model, &count}) == 0) {
    for (const SizeEntry& entry : entries) {
      if (entry.model != model) continue;
      const double value = parameter.root_mean_square ? entry.rg : entry.size;
      for (int i = 0; i < count && written < occurrences; ++i, ++written) {
        write_formatted(intermediate_unit, "(I5,2X,F6.2)", {model, value});
      }
    }
  }
  close_unit(frequency_unit);
  close_unit(intermediate_unit);
}

// Reads back the `occurrences` values of the intermediate file; fewer stop the run.
std::vector<double> read_selected_values(const std::string& intermediate, int occurrences) {
  OpenSpec reading;
  reading.status = FileStatus::existing;
  reading.read_only = true;
  if (open_unit(intermediate_unit, intermediate, reading) != 0) {
    fail(short_intermediate_text, intermediate);
  }
  std::vector<double> values;
  for (int i = 0; i < occurrences; ++i) {
    int model = 0;
    double value = 0.0;
    if (read_list_directed(intermediate_unit, {&model, &value}) != 0) {
      close_unit(intermediate_unit);
      fail(short_intermediate_text, intermediate);
    }
    values.push_back(value);
  }
  close_unit(intermediate_unit);
  return values;
}

// The whole analysis of one parameter; false when the frequency file is not found.
bool analyse_parameter(const Parameter& parameter, const BinGrid& grid,
                       const std::vector<SizeEntry>& entries, const std::string& base,
                       const std::string& job_number, const std::string& frequency_name,
                       std::string_view intermediate_extension,
                       std::string_view distribution_extension, int occurrences,
                       bool smoothing) {
  std::string prefix;
  const std::string frequency_path = find_frequency_file(frequency_name, job_number, prefix);
  if (frequency_path.empty()) {
    i05mes(no_frequency_file_text);
    return false;
  }
  const std::string intermediate = prefix + parameter.intermediate_stem + base + job_number +
                                   std::string(intermediate_extension);
  const std::string distribution = prefix + parameter.distribution_stem + base + job_number +
                                   std::string(distribution_extension);
  std::vector<double> pool_values;
  for (const SizeEntry& entry : entries) {
    pool_values.push_back(parameter.root_mean_square ? entry.rg : entry.size);
  }
  const double pool_total = static_cast<double>(entries.size());
  const std::vector<double> pool = bin_frequencies(grid, pool_values, pool_total);
  write_selected_values(frequency_path, intermediate, entries, parameter, occurrences);
  const std::vector<double> selected_values = read_selected_values(intermediate, occurrences);
  const std::vector<double> selected =
      bin_frequencies(grid, selected_values, static_cast<double>(occurrences));
  const double averages[4] = {
      parameter_average(parameter, selected_values, occurrences),
      histogram_average(grid, selected), parameter_average(parameter, pool_values, pool_total),
      histogram_average(grid, pool)};
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) {
    lines.push_back(format_text("(A36,1X,F6.2)", {parameter.labels[i], averages[i]}));
  }
  lines.push_back(parameter.column_header);
  for (const DistributionRow& row : distribution_rows(grid, pool, selected, smoothing)) {
    lines.push_back(
        format_text("(5X,F6.2,2X,F12.10,2X,F12.10)", {row.edge, row.pool, row.selected}));
  }
  write_result_lines(distribution, lines);
  const std::string removed[] = {intermediate};
  delete_files(removed);
  return true;
}

// True when the pool values occupy at least one bin of the grid.
bool pool_occupies_a_bin(const BinGrid& grid, const std::vector<SizeEntry>& entries, bool rg) {
  return std::any_of(entries.begin(), entries.end(), [&](const SizeEntry& entry) {
    return grid.bin_of(rg ? entry.rg : entry.size) != 0;
  });
}

// Asks whether to smooth: off exactly when the answer starts with N or n.
bool ask_smoothing() {
  std::string answer(smoothing_answer_length, ' ');
  askans("Smooth data with moving average?", "Yes", answer);
  const std::string_view typed = trimmed_text(answer);
  return typed.empty() || (typed.front() != 'N' && typed.front() != 'n');
}

}  // namespace

int BinGrid::bin_of(double value) const {
  const int last = bins - 1;  // bin nb is never filled
  if (!(value >= 0.0) || value >= last * width) return 0;
  int i = static_cast<int>(value / width) + 1;
  // The quotient may round across an edge; the edges as computed decide.
  if (i > last) i = last;
  while (i > 1 && value < left_edge(i)) --i;
  while (i < last && value >= left_edge(i + 1)) ++i;
  return i;
}

bool make_bin_grid(double width, BinGrid& grid) {
  if (!(width > 0.0)) return false;
  const double count = std::floor(1000.0 / width);
  if (count + 1.0 > max_distribution_entries) return false;
  grid.width = width;
  grid.bins = static_cast<int>(count) + 1;
  return true;
}

std::vector<double> bin_frequencies(const BinGrid& grid, std::span<const double> values,
                                    double total) {
  std::vector<double> frequencies(static_cast<std::size_t>(grid.bins) + 1, 0.0);
  for (const double value : values) {
    const int bin = grid.bin_of(value);
    if (bin != 0) frequencies[static_cast<std::size_t>(bin)] += 1.0;
  }
  for (double& f : frequencies) f /= total;
  return frequencies;
}

double histogram_average(const BinGrid& grid, std::span<const double> frequencies) {
  double sum = 0.0;
  for (int i = 1; i <= grid.bins; ++i) {
    sum += frequencies[static_cast<std::size_t>(i)] * (grid.left_edge(i) + grid.width / 2);
  }
  return sum;
}

std::vector<DistributionRow> distribution_rows(const BinGrid& grid, std::span<const double> pool,
                                               std::span<const double> selected, bool smoothing) {
  int first = 0, last = 0;
  for (int i = 1; i <= grid.bins; ++i) {
    if (pool[static_cast<std::size_t>(i)] == 0.0) continue;
    if (first == 0) first = i;
    last = i;
  }
  std::vector<DistributionRow> rows;
  if (first == 0) return rows;
  auto value = [&](std::span<const double> f, int i) {
    return i >= 1 && i <= grid.bins ? f[static_cast<std::size_t>(i)] : 0.0;
  };
  const int reach = smoothing ? 3 : 0;
  for (int i = std::max(first - reach, 1); i <= std::min(last + reach, grid.bins); ++i) {
    DistributionRow row{grid.left_edge(i), value(pool, i), value(selected, i)};
    if (smoothing) {
      double p = 0.0, s = 0.0;
      for (int j = i - 2; j <= i + 2; ++j) {
        p += value(pool, j);
        s += value(selected, j);
      }
      row.pool = p * 0.2;
      row.selected = s * 0.2;
    }
    rows.push_back(row);
  }
  return rows;
}

void mixy(int& pool_count, std::string_view stem, std::string_view job,
          std::string_view intermediate_extension, std::string_view distribution_extension,
          std::string_view experimental_name, int cycles, int curves, int flag) {
  namespace fs = std::filesystem;
  const std::string base = name_base(experimental_name);
  const std::string job_number(job);
  i05mes("Experimental file " + base);
  const std::string size_list = "Size_list" + base + ".txt";
  bool moved = false;
  if (!path_exists(size_list)) {
    if (flag == mixy_after_job) {
      i05mes(no_size_list_text);
      return;
    }
    std::error_code error;
    fs::current_path("..", error);
    if (!path_exists(size_list)) {
      i05mes(no_size_list_text);
      return;
    }
    moved = true;
  }
  OpenSpec reading;
  reading.status = FileStatus::existing;
  reading.read_only = true;
  if (open_unit(size_list_unit, size_list, reading) != 0) {
    i05mes(no_size_list_text);
    return;
  }
  if (moved) {
    std::error_code error;
    fs::current_path(job_folder(job_number), error);
  }
  const std::string frequency_name =
      std::string(stem) + job_number + std::string(intermediate_extension);
  std::string prefix;
  if (find_frequency_file(frequency_name, job_number, prefix).empty()) {
    close_unit(size_list_unit);
    i05mes(no_frequency_file_text);
    return;
  }
  std::vector<SizeEntry> entries;
  const bool held =
      pool_count <= max_distribution_entries &&
      read_size_list(flag == mixy_after_job ? pool_count : -1, entries);
  close_unit(size_list_unit);
  if (!held) {
    i05mes(too_many_entries_text);
    return;
  }
  if (flag != mixy_after_job) pool_count = static_cast<int>(entries.size());
  const long long occurrences = static_cast<long long>(cycles) * curves;
  if (occurrences < 1) {
    i05mes(no_occurrences_text);
    return;
  }
  if (occurrences > max_distribution_entries) {
    i05mes(too_many_occurrences_text);
    return;
  }
  double smallest = 1e10, largest = 0.0;
  for (const SizeEntry& entry : entries) {
    smallest = std::min(smallest, entry.rg);
    largest = std::max(largest, entry.rg);
  }
  double width = 0.02 * (largest - smallest);
  bool smoothing = true;
  if (flag != mixy_after_job) {
    askdnum("Enter the Size of the Rg histogram intervals", width);
    smoothing = ask_smoothing();
  }
  BinGrid size_grid, rg_grid;
  if (!(width > 0.0)) {
    i05mes(zero_bin_width_text);
    return;
  }
  if (!make_bin_grid(4 * width, size_grid) || !make_bin_grid(width, rg_grid)) {
    i05mes(too_many_bins_text);
    return;
  }
  if (entries.empty() || !pool_occupies_a_bin(size_grid, entries, false) ||
      !pool_occupies_a_bin(rg_grid, entries, true)) {
    i05mes(no_occupied_bin_text);
    return;
  }
  const int selected = static_cast<int>(occurrences);
  if (!analyse_parameter(maximum_size, size_grid, entries, base, job_number, frequency_name,
                         intermediate_extension, distribution_extension, selected, smoothing)) {
    return;
  }
  analyse_parameter(radius_of_gyration, rg_grid, entries, base, job_number, frequency_name,
                    intermediate_extension, distribution_extension, selected, smoothing);
}

}  // namespace pelmo::poolselect
