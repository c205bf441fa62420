// The token search and the setting readers built on it.
#include "quarn/token_search.hpp"

#include <array>

#include "sys/captions.hpp"      // for r02acl3
#include "sys/command_line.hpp"  // for r02kwnum
#include "sys/fixed_text.hpp"    // for significant_part, trimmed_text, assign_fixed
#include "sys/keyed_words.hpp"   // for r02wordn
#include "sys/messages.hpp"      // for i05mes, z01err1
#include "sys/strings.hpp"       // for case_converted, r02cco1
#include "sys/units.hpp"         // for read_line, rewind_unit
#include "sys/word_parser.hpp"   // for r02tnw

namespace pelmo::quarn {

namespace {

constexpr std::string_view not_found_message = "I05FTSF --E- NOT FOUND";
constexpr std::string_view search_failed_message = "I05FTSF --E- Search FAILED";
constexpr std::string_view no_token_message = "I05RS2 ---E- No token specified.";
constexpr std::string_view no_data_message = "I05RS2 ---W- No data associated with \"";
constexpr std::string_view no_integer_token_message = "I05RIN2 --E- No token string specified.";
constexpr std::string_view no_data_lines_message = "I05RIN2 --E- No data lines with \"";
// Line buffers of the two setting readers.
constexpr std::size_t text_setting_line = 80;
constexpr std::size_t integer_setting_line = 1024;
// Columns of the search messages: the colon in 28, token 1 from 30, token 2 from 50 at the
// earliest.
constexpr int message_token_column = 30;
constexpr int message_second_token_column = 50;

// Writes a search message with its two tokens in their columns.
void search_message(std::string_view text, std::string_view token1, std::string_view token2) {
  std::string line(256, ' ');
  int used = 0;
  r02acl3(text, token1, token2, message_token_column, message_second_token_column, ' ', line,
          used);
  i05mes(line);
}

// True when the upper-case tokens stand in the searched part of the line; when both are
// given and found at one place, token 2 must occur again after it.
bool line_holds_tokens(std::string_view line, const std::string& token1,
                       const std::string& token2) {
  const std::string text = case_converted(
      significant_part(line.substr(0, std::min(line.size(), token_search_width))), case_upper);
  std::size_t at1 = std::string::npos, at2 = std::string::npos;
  if (!token1.empty()) {
    at1 = text.find(token1);
    if (at1 == std::string::npos) return false;
  }
  if (!token2.empty()) {
    at2 = text.find(token2);
    if (at2 == std::string::npos) return false;
    if (at1 == at2) return text.find(token2, at2 + 1) != std::string::npos;
  }
  return true;
}

// A token as it is searched: cut to the searched width, trailing blanks dropped, upper case.
std::string search_token(std::string_view token) {
  return case_converted(significant_part(token.substr(0, std::min(token.size(), token_search_width))),
                        case_upper);
}

}  // namespace

void i05ftsf(int unit, std::string_view token1, std::string_view token2, std::string_view mode,
             std::string& line, int& status) {
  status = token_not_found;
  const std::string wanted1 = search_token(token1), wanted2 = search_token(token2);
  if (wanted1.empty() && wanted2.empty()) {
    status = token_found;
    return;
  }
  const std::string_view mode_word = trimmed_text(mode);
  bool may_wrap = true;
  if (!mode_word.empty() && (mode_word.front() == 'R' || mode_word.front() == 'r')) {
    rewind_unit(unit);
    may_wrap = false;
  }
  std::string record;
  for (;;) {
    const int read_status = read_line(unit, record);
    if (read_status == io_end_of_file) {
      if (may_wrap) {
        rewind_unit(unit);
        may_wrap = false;
        continue;
      }
      search_message(not_found_message, token1, token2);
      status = token_not_found;
      return;
    }
    if (read_status != io_success) {
      status = read_status;
      search_message(search_failed_message, token1, token2);
      z01err1("I05FTSF", read_status);
      return;
    }
    assign_fixed(line, record);
    if (line_holds_tokens(record, wanted1, wanted2)) {
      status = token_found;
      return;
    }
  }
}

void i05rs2(int unit, std::string_view key, std::string& value, std::string_view comment_chars,
            int& status) {
  status = 0;
  if (significant_length(key) == 0) {
    i05mes(no_token_message);
    status = token_not_found;
    return;
  }
  std::string line(text_setting_line, ' ');
  i05ftsf(unit, key, "", "REWINDED", line, status);
  if (status != token_found) return;
  if (r02cco1(line.front(), comment_chars, case_as_is)) {
    i05mes(std::string(no_data_message) + std::string(trimmed_text(key)) + "\".");
    status = setting_commented_out;
    return;
  }
  std::array<int, 9> save{1};
  std::string word(line.size(), ' ');
  int length = 0, word_status = 0;
  r02tnw(line, 2, " =", word, length, save, word_status);
  if (word_status >= 0 && length > 0) assign_fixed(value, word);
}

void i05rin2(int unit, std::string_view key, int& value, std::string_view comment_chars,
             int& status) {
  status = 0;
  if (significant_length(key) == 0) {
    i05mes(no_integer_token_message);
    status = setting_no_key;
    return;
  }
  std::string line(integer_setting_line, ' ');
  i05ftsf(unit, key, "", "REWINDED", line, status);
  if (status != token_found) {
    i05mes(std::string(no_data_lines_message) + std::string(trimmed_text(key)) + "\" found.");
    status = setting_key_not_found;
    return;
  }
  value = r02keyint(line, key, " =:", comment_chars, status);
}

int r02keyint(std::string_view line, std::string_view key, std::string_view separators,
              std::string_view comment_chars, int& status) {
  return r02kwnum(line, key, separators, comment_chars, status);
}

int r02nthw(std::string_view key, std::string_view line, std::string_view separators,
            int case_switch, int& word_number, int& status) {
  const int start = r02wordn(key, line, separators, case_switch, word_number, status);
  if (start == 0) return 0;
  return start + static_cast<int>(significant_length(trimmed_text(key)));
}

}  // namespace pelmo::quarn
