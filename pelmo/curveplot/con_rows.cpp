// The CON row reader shared by curveplot and multiplot.
#include "con_rows.hpp"

#include "sys/file_spec.hpp"    // for r02fse
#include "sys/fixed_text.hpp"   // for significant_length
#include "sys/number_text.hpp"  // for r02c2i1, r02c2r1
#include "sys/word_parser.hpp"  // for r02gel

namespace pelmo::curveplot {
namespace {

// Word lists of a row: blank and comma separate, quote pairs group, "=" joins.
constexpr std::string_view row_delimiters = " ,";
constexpr std::string_view row_boundaries = "''\"\"";
constexpr std::string_view row_linkers = "=";
// The longest word kept.
constexpr std::size_t row_word_length = 128;

// The words of one line, taken one after the other with the parser's state kept here.
class RowWords {
 public:
  explicit RowWords(std::string_view line) : line_(line) {}

  // The next word (trimmed) or false when none is left or the line cannot be parsed.
  bool next(std::string& word) {
    if (done_) return false;
    std::string field(row_word_length, ' ');
    int length = 0;
    r02gel(line_, -1, row_delimiters, row_boundaries, row_linkers, 0, field, length, count_,
           start_, position_, current_, previous_, state_, depth_, stack_, status_);
    if (status_ < 0) {
      done_ = true;
      return false;
    }
    if (status_ == word_last || status_ == word_cut_last) done_ = true;
    word = field.substr(0, significant_length(field));
    return true;
  }

 private:
  std::string_view line_;
  int count_ = 0, start_ = 0, position_ = 0, state_ = parser_start, depth_ = 0, status_ = 0;
  char current_ = ' ', previous_ = ' ';
  std::string stack_ = std::string(max_open_boundaries, ' ');
  bool done_ = false;
};

bool is_blank(std::string_view text) { return significant_length(text) == 0; }

// A multiplier word: a number, or nothing when it is missing, blank or not a number.
bool factor_from(RowWords& words, double& factor) {
  std::string word;
  if (!words.next(word) || is_blank(word)) return false;
  int status = 0;
  const double value = r02c2r1(word, status);
  if (status != 0) return false;
  factor = value;
  return true;
}

// A column word as a factor_from for integers.
bool column_from(RowWords& words, int& column) {
  std::string word;
  if (!words.next(word) || is_blank(word)) return false;
  int status = 0;
  const int value = r02c2i1(word, status);
  if (status < 0 || status == 2) return false;
  column = value;
  return true;
}

}  // namespace

std::string without_end_quotes(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::string_view core = text.substr(first, significant_length(text) - first);
  const auto is_quote = [](char c) { return c == '\'' || c == '"'; };
  if (!core.empty() && is_quote(core.front())) core.remove_prefix(1);
  if (!core.empty() && is_quote(core.back())) core.remove_suffix(1);
  return std::string(core);
}

bool is_con_file_name(std::string_view spec) {
  int length = 0, status = 0;
  const std::string extension = r02fse(spec, "EXTENSION", "FAT32", length, status);
  if (length < 3) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return upper(extension[0]) == 'C' && upper(extension[1]) == 'O' && upper(extension[2]) == 'N';
}

ConRowKind parse_con_row(std::string_view line, ConRow& row) {
  row = ConRow{};
  RowWords words(line);
  std::string word;
  if (!words.next(word)) return ConRowKind::skipped;
  // A skipped row leaves its name and key behind for the caller.
  row.name = without_end_quotes(word);
  if (row.name.empty()) return ConRowKind::skipped;

  // A missing X column word is an empty field: column 0.
  if (!words.next(word)) word.clear();
  if (word.find_first_not_of(' ') != std::string::npos && word[word.find_first_not_of(' ')] == '/') {
    row.key = word;
    if (!words.next(word)) word.clear();
  }
  int status = 0;
  row.x_column = is_blank(word) ? 0 : r02c2i1(word, status);
  if (status < 0) return ConRowKind::skipped;

  // The first missing or bad field leaves itself and the later ones at their defaults.
  if (factor_from(words, row.x_factor) && column_from(words, row.y_column))
    factor_from(words, row.y_factor);
  return ConRowKind::row;
}

}  // namespace pelmo::curveplot
