// List-directed ("free format") output and input. The output layouts are gfortran's: each
// number or logical after one separating blank, integers in I11 (I20 beyond 32 bits), doubles
// in G25.17E3 and floats in G16.9E2 (their E forms 1PE25.16E3 and 1PE16.8E2). Input takes
// values separated by blanks, commas or line ends, across as many records as the list needs,
// with r*value repeats, nulls and "/".
#include <charconv>
#include <limits>
#include <string>

#include "sys/format.hpp"
#include "sys/format_program.hpp"
#include "sys/units.hpp"  // for read_line, write_line and the io statuses

namespace pelmo {

namespace {

// Appends one item of list-directed output; `after_text` tells whether the item before it was
// a text (texts follow each other without a blank).
void append_list_item(std::string& out, const FormatValue& item, bool& after_text) {
  const auto& v = item.value();
  char field[detail::max_field + 16];
  if (const auto* text = std::get_if<std::string_view>(&v)) {
    if (!after_text) out.push_back(' ');
    out.append(*text);
    after_text = true;
    return;
  }
  after_text = false;
  out.push_back(' ');
  if (const auto* flag = std::get_if<bool>(&v)) {
    out.push_back(*flag ? 'T' : 'F');
    return;
  }
  if (const auto* integer = std::get_if<long long>(&v)) {
    const bool narrow = *integer >= std::numeric_limits<int>::min() &&
                        *integer <= std::numeric_limits<int>::max();
    const int width = narrow ? 11 : 20;
    const int n = detail::edit_integer(field, *integer, 0, -1, false);
    out.append(static_cast<std::size_t>(width > n ? width - n : 0), ' ');
    out.append(field, static_cast<std::size_t>(n));
    return;
  }
  const double real = std::get<double>(v);
  const int width = item.single() ? 16 : 25;
  const int digits = item.single() ? 9 : 17;
  const int exponent = item.single() ? 2 : 3;
  int trailing = 0;
  int n = detail::edit_general(field, real, width, digits, exponent, 0, false, trailing);
  if (trailing == 0) {
    // The E form keeps the same count of significant digits: 1PEw.(d-1)Ee.
    n = detail::edit_exponential(field, real, width, digits - 1, exponent, 1, 'E', false);
  }
  if (n < 0) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  out.append(static_cast<std::size_t>(std::max(width - n - trailing, 0)), ' ');
  out.append(field, static_cast<std::size_t>(n));
  out.append(static_cast<std::size_t>(trailing), ' ');
}

// The items of list-directed input, read from a text or a unit record by record.
class ListScanner {
 public:
  explicit ListScanner(std::string_view text) : text_(text), from_text_(true) {}
  explicit ListScanner(int unit) : unit_(unit) {}

  // Reads all targets; an io status.
  int read(std::span<const FormatTarget> targets) {
    std::size_t next = 0;
    while (next < targets.size()) {
      std::string_view token;
      int repeat = 1;
      bool null = false;
      const int status = next_item(token, repeat, null);
      if (status != io_success) return status;
      if (ended_) return io_success;  // "/": the rest of the list keeps its values
      for (int r = 0; r < repeat && next < targets.size(); ++r, ++next) {
        if (null) continue;
        const int s = assign(targets[next], token);
        if (s != io_success) return s;
      }
    }
    return io_success;
  }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

  int next_record() {
    column_ = 0;
    if (from_text_) {
      if (text_done_) return io_end_of_file;
      const std::size_t end = text_.find('\n');
      record_.assign(text_.substr(0, end));
      if (end == std::string_view::npos) {
        text_done_ = true;
      } else {
        text_.remove_prefix(end + 1);
      }
      return io_success;
    }
    return read_line(unit_, record_);
  }

  // Moves to the next character that is not a blank, reading further records as needed.
  int skip_blanks() {
    for (;;) {
      if (!have_record_) {
        const int status = next_record();
        if (status != io_success) return status;
        have_record_ = true;
      }
      while (column_ < record_.size() && is_blank(record_[column_])) ++column_;
      if (column_ < record_.size()) return io_success;
      have_record_ = false;
    }
  }

  // The next item: its text (quotes removed, doubled quotes made single), repeat count and
  // whether it is null (an empty place between commas).
  int next_item(std::string_view& token, int& repeat, bool& null) {
    int status = io_success;
    // A comma after the separator of the item before (or at the start) is a null item.
    for (;;) {
      status = skip_blanks();
      if (status != io_success) return status;
      if (record_[column_] != ',') break;
      ++column_;
      if (pending_comma_) {
        null = true;
        return io_success;
      }
      pending_comma_ = true;
    }
    if (record_[column_] == '/') {
      ended_ = true;
      return io_success;
    }
    const std::size_t start = column_;
    std::size_t end = start;
    while (end < record_.size() && !is_blank(record_[end]) && record_[end] != ',' &&
           record_[end] != '/' && record_[end] != '\'' && record_[end] != '"') {
      ++end;
    }
    std::string_view word(record_.data() + start, end - start);
    // "r*value" or "r*" (r nulls)
    const std::size_t star = word.find('*');
    std::size_t value_start = start;
    if (star != std::string_view::npos && star > 0) {
      int count = 0;
      auto result = std::from_chars(word.data(), word.data() + star, count);
      if (result.ec == std::errc() && result.ptr == word.data() + star && count > 0) {
        repeat = count;
        value_start = start + star + 1;
      }
    }
    column_ = value_start;
    if (column_ < record_.size() && (record_[column_] == '\'' || record_[column_] == '"')) {
      status = quoted(token);
      if (status != io_success) return status;
    } else {
      end = column_;
      while (end < record_.size() && !is_blank(record_[end]) && record_[end] != ',' &&
             record_[end] != '/') {
        ++end;
      }
      token = std::string_view(record_.data() + column_, end - column_);
      column_ = end;
      if (token.empty()) null = true;  // "r*" followed by a separator
    }
    finish_item();
    return io_success;
  }

  // After an item: blanks, then at most one comma belong to its separator.
  void finish_item() {
    pending_comma_ = false;
    while (column_ < record_.size() && is_blank(record_[column_])) ++column_;
    if (column_ < record_.size() && record_[column_] == ',') {
      ++column_;
      pending_comma_ = true;
    }
  }

  int quoted(std::string_view& token) {
    const char quote = record_[column_++];
    buffer_.clear();
    for (;;) {
      if (column_ >= record_.size()) return io_bad_record;  // a text ends within its record
      const char c = record_[column_++];
      if (c == quote) {
        if (column_ < record_.size() && record_[column_] == quote) {
          buffer_.push_back(quote);
          ++column_;
          continue;
        }
        break;
      }
      buffer_.push_back(c);
    }
    token = buffer_;
    return io_success;
  }

  static int assign(const FormatTarget& target, std::string_view token) {
    return std::visit(
        [&](auto* p) -> int {
          using T = std::remove_pointer_t<decltype(p)>;
          if constexpr (std::is_same_v<T, std::string>) {
            if (p->empty()) {
              p->assign(token);
            } else {
              const std::size_t declared = p->size();
              p->assign(token.substr(0, declared));
              p->resize(declared, ' ');
            }
            return io_success;
          } else if constexpr (std::is_same_v<T, bool>) {
            std::size_t at = token.size() > 1 && token[0] == '.' ? 1 : 0;
            if (at >= token.size()) return io_bad_record;
            const char c = static_cast<char>(token[at] | 0x20);
            if (c != 't' && c != 'f') return io_bad_record;
            *p = c == 't';
            return io_success;
          } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, long long>) {
            long long value = 0;
            const int s = detail::read_integer_field(token, false, value);
            if (s != io_success) return s;
            if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
              return io_bad_record;
            }
            *p = static_cast<T>(value);
            return io_success;
          } else {
            double value = 0;
            const int s = detail::read_real_field(token, false, 0, 0, value);
            if (s == io_success) *p = static_cast<T>(value);
            return s;
          }
        },
        target);
  }

  std::string_view text_;
  int unit_ = 0;
  bool from_text_ = false;
  bool text_done_ = false;
  std::string record_;
  std::string buffer_;
  std::size_t column_ = 0;
  bool have_record_ = false;
  bool pending_comma_ = true;  // the separator since the last item already held its comma
  bool ended_ = false;
};

}  // namespace

std::string list_directed_text(std::span<const FormatValue> values) {
  std::string out;
  bool after_text = false;
  for (const FormatValue& item : values) append_list_item(out, item, after_text);
  return out;
}

std::string list_directed_text(std::initializer_list<FormatValue> values) {
  return list_directed_text(std::span<const FormatValue>(values.begin(), values.size()));
}

int write_list_directed(int unit, std::span<const FormatValue> values) {
  return write_line(unit, list_directed_text(values));
}

int write_list_directed(int unit, std::initializer_list<FormatValue> values) {
  return write_line(unit, list_directed_text(values));
}

int read_list_directed(int unit, std::span<const FormatTarget> targets) {
  ListScanner scanner(unit);
  return scanner.read(targets);
}

int read_list_directed(int unit, std::initializer_list<FormatTarget> targets) {
  return read_list_directed(unit, std::span<const FormatTarget>(targets.begin(), targets.size()));
}

int read_list_directed(std::string_view text, std::span<const FormatTarget> targets) {
  ListScanner scanner(text);
  return scanner.read(targets);
}

int read_list_directed(std::string_view text, std::initializer_list<FormatTarget> targets) {
  return read_list_directed(text, std::span<const FormatTarget>(targets.begin(), targets.size()));
}

}  // namespace pelmo
