// The file-name question completed from a default specification, and the table reader and
// writer of text files of numbers.
#include "sys/file_question.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "sys/command_line.hpp"  // for r02kwnum
#include "sys/data_rows.hpp"     // for is_non_finite_word, refused_data_row
#include "sys/dialogue.hpp"      // for r02mplfix, i05ask
#include "sys/file_spec.hpp"     // for r02pfs, r02cfs
#include "sys/fixed_text.hpp"    // for significant_part, assign_fixed
#include "sys/format.hpp"        // for write_formatted
#include "sys/keyed_words.hpp"   // for i05rsve
#include "sys/line_input.hpp"    // for i05rsl
#include "sys/messages.hpp"      // for i05mes
#include "sys/number_text.hpp"   // for r02c2r1, glued_numbers, parse_real
#include "sys/strings.hpp"       // for r02trim
#include "sys/sysinf.hpp"        // for sysinf
#include "sys/units.hpp"         // for rewind_unit, unit_file_name
#include "sys/word_parser.hpp"   // for r02numw1, r02tnw1, r02tnw

namespace pelmo {

namespace {

constexpr std::size_t spec_field_length = 256;
constexpr std::size_t answer_line_length = 1024;

bool is_wildcard_or_blank(const std::string& field) {
  const std::string_view text = trimmed_text(field);
  return text.empty() || text == "*";
}

// Completes the fields of an answer from those of the default: the extension (and version)
// when the answer has "*" or none and no dot, the node, device, directory and name when the
// answer's name is blank or "*".
void complete_from_default(FileSpecFields& answer, const FileSpecFields& fallback,
                           std::string_view typed) {
  const std::string_view extension = trimmed_text(answer[spec_extension]);
  if (extension == "*" || (extension.empty() && typed.find('.') == std::string_view::npos)) {
    answer[spec_extension] = fallback[spec_extension];
    answer[spec_other] = fallback[spec_other];
  }
  if (is_wildcard_or_blank(answer[spec_name])) {
    for (int index : {spec_node, spec_device, spec_directory, spec_name})
      answer[index] = fallback[index];
  }
}

constexpr std::size_t table_line_length = 2048;
constexpr std::string_view table_delimiters = " ,;";
constexpr std::string_view no_header = "? No comment line(s) detected.";

// One line of a table file: blank, the other header form, numbers, or text.
struct TableLine {
  bool blank = false;
  bool other_layout = false;
  std::optional<std::vector<double>> numbers;  // empty when a word is not a number
  // A number of the row is not finite ("nan", "inf", "1e400") or too large to compute with:
  // the row is data all the same, and refused where it stands.
  bool unusable = false;
};

TableLine classify_table_line(std::string_view line, const TableReaderRoutines& routines) {
  TableLine result;
  line = significant_part(line);
  if (line.empty()) {
    result.blank = true;
    return result;
  }
  const int count = routines.count_words(line, table_delimiters);
  if (count == 15) {
    std::array<int, 9> save{1};
    std::string word(line.size(), ' ');
    int length = 0, status = 0;
    r02tnw(line, 4, " =", word, length, save, status);
    if (trimmed_text(word).substr(0, 2) == "Bo") {
      result.other_layout = true;
      return result;
    }
  }
  std::vector<double> numbers;
  std::array<int, 9> save{1};
  std::string word(line.size(), ' ');
  while (true) {
    int length = 0, status = 0;
    if (!routines.next_word(line, table_delimiters, word, length, save, status)) break;
    int convert_status = 0;
    const double value = r02c2r1(word, convert_status);
    if (convert_status == 0) {
      numbers.push_back(value);
      if (std::fabs(value) > detail::largest_data_value) result.unusable = true;
    } else if (detail::is_non_finite_word(significant_part(word))) {
      numbers.push_back(std::numeric_limits<double>::quiet_NaN());
      result.unusable = true;
    } else {
      // Fields of a fixed-width writer that a sign filled meet without a blank; a blank word
      // (two delimiters in a row) is no number either.
      const std::vector<std::string_view> glued = glued_numbers(significant_part(word));
      if (glued.empty()) return result;
      for (std::string_view number : glued) numbers.push_back(parse_real(number).value);
    }
    if (status == 1) break;
  }
  result.numbers = std::move(numbers);
  return result;
}

// The refusal of a data row of the table that holds a number not to compute with, naming the
// file, the line and the value (empty when the row is usable).
std::string table_row_refusal(const TableLine& kind, std::string_view line, int line_number,
                              int unit) {
  if (!kind.numbers || !kind.unusable) return {};
  std::string refusal = detail::refused_data_row(
      significant_part(line), static_cast<std::size_t>(line_number), unit_file_name(unit),
      static_cast<int>(kind.numbers->size()), table_line_length);
  // A row of one number is data to the table reader too.
  if (refusal.empty()) {
    refusal = detail::unusable_point_text(significant_part(line),
                                          static_cast<std::size_t>(line_number),
                                          unit_file_name(unit), 1);
  }
  return refusal;
}

// Reads one line of a table file; false at its end or on a read error.
bool read_table_line(int unit, std::string& line) {
  line.assign(table_line_length, ' ');
  int length = 0, status = 0;
  i05rsl(unit, line, length, "", status);
  return status == line_read;
}

// Writes the table: the header when it is not blank, then one line a row. Ten significant
// digits in the E layout carry a double's value closely enough for the suite's curves and
// keep every column the same width.
int write_table(int unit, const RealTable& table, int rows, int columns,
                std::string_view header) {
  int status = 0;
  if (significant_length(header) > 0)
    status = write_formatted(unit, "(A)", {significant_part(header)});
  const std::string format = "(1P," + std::to_string(columns) + "E17.9)";
  std::vector<FormatValue> row_values;
  for (int row = 1; row <= rows && status == 0; ++row) {
    row_values.clear();
    for (int column = 1; column <= columns; ++column)
      row_values.emplace_back(table.at(row, column));
    status = write_formatted(unit, format, row_values);
  }
  return status;
}

}  // namespace

const TableReaderRoutines& library_table_routines() {
  static constexpr TableReaderRoutines routines{r02numw1, r02tnw1, i05rsve};
  return routines;
}

void i05efprompt(std::string_view prompt, std::string_view default_text, int prompt_column) {
  std::string line(80, ' ');
  r02mplfix(prompt, significant_part(default_text), line,
            static_cast<std::size_t>(std::max(prompt_column - 3, 0)));
  i05ask(line, prompt_column);
}

void i05efnd(std::string_view prompt, std::string& spec, std::string_view comment_set,
             int prompt_column, int& status) {
  status = 0;
  if (significant_length(spec) == 0) {
    i05mes("I05EFND --W- No default name string specified.");
    status = efnd_no_default;
    assign_fixed(spec, "");
  }
  SystemBlock& block = sysinf();
  if (significant_length(block.fsName) == 0) {
    i05mes("I05EFND --W- No file system specified, FAT will be used.");
    assign_fixed(block.fsName, "FAT32");
    status = efnd_no_file_system;
  }
  const std::string fs_word(significant_part(block.fsName));
  FileSpecFields fallback = blank_spec_fields(spec_field_length);
  int split_status = 0;
  r02pfs(spec, fallback, fs_word, split_status);
  if (split_status != 0) status = split_status;
  if (split_status < 0) {
    assign_fixed(spec, "");
    return;
  }
  const std::string default_text(significant_part(spec));
  while (true) {
    i05efprompt(prompt, default_text, prompt_column);
    std::string typed(answer_line_length, ' ');
    int length = 0, read_status = 0;
    i05rsl(block.inUnit > 0 ? block.inUnit : 5, typed, length, comment_set, read_status);
    r02trim(typed, length);
    const std::string_view answer = significant_part(typed);
    // An empty answer, a comment line and end of input all keep the default here.
    if (answer.empty() || answer == ".") return;
    FileSpecFields fields = blank_spec_fields(spec_field_length);
    r02pfs(answer, fields, fs_word, split_status);
    if (split_status != 0) continue;
    complete_from_default(fields, fallback, answer);
    std::string composed(answer_line_length, ' ');
    int compose_status = 0;
    r02cfs(composed, fields, fs_word, compose_status);
    if (compose_status < 0) continue;
    if (compose_status != 0) status = compose_status;
    assign_fixed(spec, significant_part(composed));
    return;
  }
}

void i05rra5(std::string_view mode, int unit, const RealTable& table, int& row_count,
             int& column_count, std::string& header, int& status,
             const TableReaderRoutines& routines) {
  status = 0;
  std::string message;
  const auto finish = [&](int code, std::string_view text) {
    status = code;
    if (!text.empty()) i05mes(text);
  };
  if (row_count > table.row_limit)
    return finish(rra_over_capacity,
                  "I05RRA5 --E- # of data rows requested exceeds the dimensioned value.");
  if (column_count > table.column_limit)
    return finish(rra_over_capacity,
                  "I05RRA5 --E- # of data columns requested exceeds the dimensioned value.");
  const bool writing = trimmed_text(mode) == "WRITE";
  if (row_count < 1) {
    if (writing) return finish(rra_no_rows, "I05RRA5 --E- Zero number of output data rows");
    row_count = table.row_limit;
  }
  bool columns_requested = true;
  if (column_count < 1) {
    if (writing)
      return finish(rra_no_columns, "I05RRA5 --E- Zero number of output data columns");
    column_count = table.column_limit;
    columns_requested = false;
  }
  if (writing) {
    if (write_table(unit, table, row_count, column_count, header) != 0)
      finish(rra_io_error, "I05RRA5 --E- Error I/O");
    return;
  }

  // The block is N consecutive numeric lines with the same number of words.
  const bool two_numbers_needed = mode.find("2D") != std::string_view::npos;
  int keyword_status = 0;
  const int wanted_run = r02kwnum(mode, "/NSIM", " ,;:=", "!", keyword_status);
  const int run_needed = keyword_status == 0 ? std::max(wanted_run, 2) : 2;
  std::string line;
  int line_number = 0, block_start = 0, run = 0, block_words = 0;
  rewind_unit(unit);
  while (run < run_needed) {
    if (!read_table_line(unit, line)) {
      row_count = 0;
      column_count = 0;
      return finish(rra_no_data, "I05RRA5 --E- No data lines recognized.");
    }
    ++line_number;
    const TableLine kind = classify_table_line(line, routines);
    if (kind.blank) continue;
    if (const std::string refusal = table_row_refusal(kind, line, line_number, unit);
        !refusal.empty()) {
      row_count = column_count = 0;
      return finish(rra_io_error, std::string_view(refusal).substr(1));
    }
    if (kind.other_layout) {
      const std::span<double> first_column = table.values.subspan(0, table.row_limit);
      const std::span<double> second_column =
          table.column_limit >= 2 ? table.values.subspan(table.row_limit, table.row_limit)
                                  : std::span<double>();
      routines.read_layout(unit, "s", first_column, second_column, table.row_limit, row_count,
                           header, status);
      column_count = 2;
      return;
    }
    const int words = kind.numbers ? static_cast<int>(kind.numbers->size()) : 0;
    if (!kind.numbers || (two_numbers_needed && words < 2)) {
      run = 0;
      continue;
    }
    if (run == 0 || words != block_words) {
      block_start = line_number;
      block_words = words;
      run = 0;
    }
    ++run;
  }

  if (columns_requested && block_words < column_count) {
    message = "I05RRA5 --E- # of columns on the file less than the requested.";
    status = rra_few_columns;
  }
  column_count = std::min(column_count, block_words);

  rewind_unit(unit);
  assign_fixed(header, no_header);
  bool header_found = false;
  line_number = 0;
  for (int i = 1; i < block_start && read_table_line(unit, line); ++i) {
    ++line_number;
    if (!header_found && significant_length(line) > 0) {
      assign_fixed(header, significant_part(line));
      header_found = true;
    }
  }
  int rows = 0;
  while (read_table_line(unit, line)) {
    ++line_number;
    const TableLine kind = classify_table_line(line, routines);
    if (kind.blank) continue;
    if (const std::string refusal = table_row_refusal(kind, line, line_number, unit);
        !refusal.empty()) {
      row_count = column_count = 0;
      return finish(rra_io_error, std::string_view(refusal).substr(1));
    }
    if (!kind.numbers || static_cast<int>(kind.numbers->size()) < column_count) break;
    if (rows == table.row_limit) {
      status = rra_table_full;  // a further data line than the table holds
      break;
    }
    if (rows == row_count) break;
    ++rows;
    for (int column = 1; column <= column_count; ++column)
      table.at(rows, column) = (*kind.numbers)[column - 1];
  }
  row_count = rows;
  if (rows == 0) {
    message = "I05RRA5 --E- Error I/O";
    status = rra_io_error;
  }
  finish(status, message);
}

}  // namespace pelmo
