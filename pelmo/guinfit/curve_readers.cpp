// The line-based curve readers (.dat, .fit/.fir, .int) and the .dat writer. Every reader
// reduces its lines with trimline, finds the numeric block by runs of number lines of one
// width, and turns chosen columns into blocks of the document through the callback table.
#include "curve_readers.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>

#include "guinfit_text.hpp"  // for trimline, leading_numbers, format_exponent
#include "output_file.hpp"   // for OutputFile

namespace pelmo::guinfit {
namespace {

// A run of number lines is a confirmed numeric block once it holds this many lines.
constexpr std::size_t confirmed_run_length = 6;

void report_property(const ReaderCallbacks& callbacks, const std::string& key,
                     const std::string& value, DataDoc& document) {
  if (callbacks.property) callbacks.property(key, value, document);
}

// "parent" properties: every blank-separated word after the first ":" of the line.
void report_parents(const std::string& line, const ReaderCallbacks& callbacks, DataDoc& document) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return;
  for (const std::string& word : blank_separated_words(line.substr(colon + 1))) {
    report_property(callbacks, "parent", word, document);
  }
}

// The sample properties of a line such as "Sample: lysozyme c= 5.0 mg/ml Code: L1", reported
// only when its last "c=" is not at the line start.
void report_sample(const std::string& line, const ReaderCallbacks& callbacks, DataDoc& document) {
  const std::size_t conc = line.rfind("c=");
  if (conc == std::string::npos || conc == 0) return;
  const std::size_t first_colon = line.find(':');
  std::string description;
  if (first_colon != std::string::npos && first_colon != 0 && first_colon < conc) {
    description = trimline(line.substr(first_colon + 1, conc - first_colon - 1));
  }
  const std::vector<std::string> words = blank_separated_words(line.substr(conc + 2));
  const std::size_t last_colon = line.rfind(':');
  std::string code;
  if (last_colon != std::string::npos && last_colon != 0) {
    code = trimline(line.substr(last_colon + 1));
  }
  report_property(callbacks, "sample-description", description, document);
  report_property(callbacks, "sample-concentration", words.size() > 0 ? words[0] : "", document);
  report_property(callbacks, "sample-concentration-unit", words.size() > 1 ? words[1] : "",
                  document);
  report_property(callbacks, "sample-code", code, document);
}

std::size_t data_width(const CurveLines& lines) {
  return lines.data.empty() ? 0 : leading_numbers(lines.data.front(), true).size();
}

bool write_text(std::ostream& out, const std::string& text) {
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

std::optional<std::vector<std::string>> read_file_lines(const std::string& file_name,
                                                        std::string& error) {
  std::FILE* file = std::fopen(file_name.c_str(), "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string content;
  char chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
  const bool failed = std::ferror(file) != 0;
  const int read_errno = errno;
  std::fclose(file);
  if (failed) {
    error = std::strerror(read_errno);
    return std::nullopt;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

CurveLines split_at_numeric_block(std::vector<std::string> lines) {
  bool open = false;
  bool confirmed = false;
  std::size_t run_start = 0;
  std::size_t run_width = 0;
  std::size_t run_length = 0;
  std::size_t last_opened = 0;  // the first line when no run was opened
  std::size_t end = lines.size();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::size_t width = 0;
    // A row holding "nan" or "inf" stays in the block: ending the block there, or opening
    // the block behind it, lost or renumbered the rows around it without a word.
    const bool number_line = is_number_line(lines[k], &width, true);
    if (open) {
      if (number_line && width == run_width) {
        if (++run_length >= confirmed_run_length) confirmed = true;
        continue;
      }
      if (confirmed) {
        end = k;
        break;
      }
      open = false;  // an unconfirmed run is discarded; this line opens none
      continue;
    }
    if (number_line) {
      open = true;
      run_start = last_opened = k;
      run_width = width;
      run_length = 1;
    }
  }
  const std::size_t start = confirmed ? run_start : last_opened;
  CurveLines split;
  split.header.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(start));
  split.data.assign(lines.begin() + static_cast<std::ptrdiff_t>(start),
                    lines.begin() + static_cast<std::ptrdiff_t>(std::max(start, end)));
  return split;
}

int readlines(const std::string& file_name, CurveLines& lines, DataDoc& document) {
  std::optional<std::vector<std::string>> raw = read_file_lines(file_name, document.load_error);
  if (!raw) return -1;
  std::vector<std::string> kept;
  for (const std::string& line : *raw) {
    std::string trimmed = trimline(line);
    if (!trimmed.empty()) kept.push_back(std::move(trimmed));
  }
  lines = split_at_numeric_block(std::move(kept));
  return 0;
}

int readcolumns(const std::vector<std::string>& lines, int x_column, int y_column,
                int sigma_column, const std::optional<std::string>& block_name, double x_factor,
                double y_factor, std::int32_t block_id, const ReaderCallbacks& callbacks,
                DataDoc& document) {
  if (lines.empty()) return 0;
  const std::size_t width = leading_numbers(lines.front(), true).size();
  const int widest = std::max({x_column, y_column, sigma_column, 0});
  if (x_column < 1 || y_column < 1 || width < static_cast<std::size_t>(widest)) return -1;
  if (callbacks.block) callbacks.block(block_name, block_id, document);
  for (const std::string& line : lines) {
    const std::vector<double> row = leading_numbers(line, true);
    // A line narrower than the columns this block reads gives no point: its missing values are
    // unknown, and filling them would invent data.
    if (row.empty() || row.size() < static_cast<std::size_t>(widest)) continue;
    const double sigma = sigma_column >= 1 ? row[sigma_column - 1] : 0.0;
    if (callbacks.point) {
      callbacks.point(document, x_factor * row[x_column - 1], y_factor * row[y_column - 1], sigma);
    }
  }
  return 0;
}

int readdat(const std::string& file_name, const ReaderCallbacks& callbacks, DataDoc& document) {
  CurveLines lines;
  if (readlines(file_name, lines, document) != 0) return -1;
  if (lines.header.size() >= 1) report_parents(lines.header[0], callbacks, document);
  if (lines.header.size() >= 2) report_sample(lines.header[1], callbacks, document);
  const std::size_t width = data_width(lines);
  if (width == 2) {
    readcolumns(lines.data, 1, 2, 0, "data", 1, 1, 1, callbacks, document);
  } else if (width == 3 || width == 4) {
    readcolumns(lines.data, 1, 2, 3, "data", 1, 1, 1, callbacks, document);
  }
  return 0;
}

int readfit(const std::string& file_name, const ReaderCallbacks& callbacks, DataDoc& document) {
  CurveLines lines;
  if (readlines(file_name, lines, document) != 0) return -1;
  struct FitColumns {
    int data_sigma, fit_y;
  };
  FitColumns columns{};
  switch (data_width(lines)) {
    case 3:
      columns = {0, 3};
      break;
    case 4:
      columns = {3, 4};
      break;
    case 5:
      columns = {4, 3};
      break;
    default:
      return 0;
  }
  if (readcolumns(lines.data, 1, 2, columns.data_sigma, "data", 1, 1, 1, callbacks, document) ==
      0) {
    readcolumns(lines.data, 1, columns.fit_y, 0, "fit", 1, 1, 1, callbacks, document);
  }
  return 0;
}

int readint(const std::string& file_name, const ReaderCallbacks& callbacks, DataDoc& document) {
  CurveLines lines;
  if (readlines(file_name, lines, document) != 0) return -1;
  if (data_width(lines) != 5) return 0;
  const char* const names[] = {"final", "atomic", "excluded volume", "hydration shell"};
  for (int k = 0; k < 4; ++k) {
    if (readcolumns(lines.data, 1, k + 2, 0, names[k], 1, 1, 1, callbacks, document) != 0) {
      break;
    }
  }
  return 0;
}

int writedat(const DataDoc& document, const std::string& file_name) {
  // A file is a result of the output service's rules: whole under its name, or the old one.
  std::optional<OutputFile> file;
  if (file_name != "-") {
    file.emplace(file_name, std::span<const std::string>());
    if (!file->is_open()) return -1;
  }
  std::ostream& out = file ? file->stream() : std::cout;
  std::string parents;
  for (const DocProperty& property : document.properties) {
    if (property.key == "parent") parents += " " + property.value;
  }
  bool ok = write_text(out, parents.empty() ? "\n" : "Parent(s):" + parents + "\n");
  const auto value_of = [&document](std::string_view key) {
    for (const DocProperty& property : document.properties) {
      if (property.key == key) return property.value;
    }
    return std::string();
  };
  const bool has_sample = std::any_of(
      document.properties.begin(), document.properties.end(),
      [](const DocProperty& property) { return property.key == "sample-concentration"; });
  if (has_sample) {
    ok = ok && write_text(out, "Sample: " + value_of("sample-description") +
                                   " c= " + value_of("sample-concentration") + " " +
                                   align_right(value_of("sample-concentration-unit"), 5) +
                                   " Code: " + value_of("sample-code") + "\n");
  }
  const auto block = std::find_if(document.blocks.begin(), document.blocks.end(),
                                  [](const DataBlock& b) { return b.id == 1; });
  if (block != document.blocks.end()) {
    for (const DocPoint& point : block->points) {
      ok = ok && write_text(out, align_right(format_exponent(point.s, 6), 14) + " " +
                                     align_right(format_exponent(point.intensity, 6), 14) + " " +
                                     align_right(format_exponent(point.sigma, 6), 14) + "\n");
    }
  }
  out.flush();
  ok = ok && static_cast<bool>(out);
  if (file) ok = ok && file->close();
  return ok ? 0 : -1;
}

}  // namespace pelmo::guinfit
