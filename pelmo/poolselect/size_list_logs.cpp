// fish: the size list from the model logs found by the numbering rule of `opening`.
#include "size_list_logs.hpp"

#include <algorithm>
#include <vector>

#include "job_names.hpp"       // for name_base
#include "opening.hpp"         // for opening
#include "sys/dialogue.hpp"    // for asknam
#include "sys/failure.hpp"     // for fail
#include "sys/fixed_text.hpp"  // for significant_text
#include "sys/format.hpp"      // for format_text, read_formatted
#include "sys/messages.hpp"    // for i05mes
#include "sys/units.hpp"       // for read_line, close_unit, say, write_result_lines

namespace pelmo::poolselect {
namespace {

constexpr int log_unit = 24;
// Capacity of the two file-name answers.
constexpr std::size_t name_length = 60;

// A 6-column value with 2 implied decimals at the given column (1-based); 0 when unreadable.
double field_value(const std::string& line, int column) {
  const std::size_t start = static_cast<std::size_t>(column - 1);
  if (line.size() <= start) return 0.0;
  double value = 0.0;
  if (read_formatted(std::string_view(line).substr(start, 6), "(F6.2)", {&value}) != 0) return 0.0;
  return value;
}

}  // namespace

LogSizes read_log_sizes(int unit) {
  LogSizes sizes;
  std::string line;
  for (int i = 0; i < log_lines_read; ++i) {
    if (read_line(unit, line) != 0) fail(log_without_rg_text, unit_file_name(unit));
    line.resize(std::min<std::size_t>(line.size(), 100));
    if (line.starts_with(shell_width_start)) sizes.size = field_value(line, 54);
    if (line.starts_with(rg_slope_start)) {
      sizes.rg = field_value(line, 60);
      break;
    }
  }
  return sizes;
}

void fish(int capacity, int& model_count, std::string_view extension, std::string_view stem) {
  std::string experimental(name_length, ' ');
  asknam("Enter the corresponding experimental file name", "dat", experimental);
  const std::string base = name_base(significant_text(experimental));
  const int most = std::min(model_count, capacity);
  std::vector<LogSizes> models;
  while (true) {
    std::string suffix(name_length, ' ');
    asknam("Enter the extension of the log files", "log", suffix);
    const std::string typed = significant_text(suffix);
    models.clear();
    int plain_found = 0;
    bool stopped = false;
    for (int k = 1; k <= most; ++k) {
      int found = 0;
      pool::opening(k, log_unit, typed, found, plain_found);
      if (found != 1) {
        stopped = true;
        break;
      }
      models.push_back(read_log_sizes(log_unit));
      close_unit(log_unit);
    }
    if (models.empty()) {
      i05mes(no_log_files_text);
      continue;
    }
    if (stopped) {
      say(format_text("(A38,A,I5)", {"Number of files", " : ", static_cast<int>(models.size())}));
    }
    break;
  }
  model_count = static_cast<int>(models.size());
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < models.size(); ++k) {
    lines.push_back(format_text("(1X,I5,2X,F6.2,2X,F6.2)",
                                {static_cast<int>(k + 1), models[k].rg, models[k].size}));
  }
  write_result_lines(std::string(stem) + base + std::string(extension), lines);
}

}  // namespace pelmo::poolselect
