// Formatted output: an output list written through a format text into records. Positioning
// (nX, T, TL, TR) moves within the record and only writing a field fills the gap with blanks,
// so a trailing "5X" adds nothing, as in gfortran. A value given to a descriptor of another
// type is written in the nearest sensible way (an integer under F as a real, a real under I
// truncated toward zero as Fortran's INT does, a text under a numeric descriptor right-adjusted).
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "sys/format.hpp"
#include "sys/format_program.hpp"
#include "sys/units.hpp"  // for write_line

namespace pelmo {

namespace detail {

namespace {

// Writes records into one text, records separated by '\n'; `record_ends` (when given) gets the
// offset of each separator, so record texts that hold a '\n' of their own stay whole.
class OutputHandler {
 public:
  OutputHandler(std::span<const FormatValue> values, std::string& out,
                std::vector<std::size_t>* record_ends)
      : values_(values), out_(out), record_ends_(record_ends), record_start_(out.size()) {}

  bool has_item() const { return next_ < values_.size(); }
  bool advance() const { return advance_; }

  void next_record() {
    if (record_ends_) record_ends_->push_back(out_.size());
    out_.push_back('\n');
    record_start_ = out_.size();
    column_ = 0;
  }

  void control(const EditItem& item) {
    switch (item.kind) {
      case EditKind::x:
      case EditKind::tr:
      case EditKind::t:
      case EditKind::tl: column_ = column_after_position(item, column_); break;
      case EditKind::slash:
        for (int r = 0; r < item.repeat; ++r) next_record();
        break;
      case EditKind::dollar: advance_ = false; break;
      case EditKind::scale: scale_ = item.value; break;
      case EditKind::sign_plus: plus_ = true; break;
      case EditKind::sign_suppress: plus_ = false; break;
      case EditKind::literal: put(item.text.data(), item.text.size()); break;
      default: break;  // BN, BZ: input only
    }
  }

  void data(const EditItem& item) {
    const FormatValue& value = values_[next_++];
    const auto& v = value.value();
    if (const auto* text = std::get_if<std::string_view>(&v)) return put_text(item, *text);
    if (const auto* flag = std::get_if<bool>(&v)) return put_logical(item, *flag);
    const bool is_integer = std::holds_alternative<long long>(v);
    const long long integer = is_integer ? std::get<long long>(v) : 0;
    const double real = is_integer ? static_cast<double>(integer) : std::get<double>(v);
    char field[max_field + 16];
    int n = -1;
    int trailing = 0;
    switch (item.kind) {
      case EditKind::i:
        n = edit_integer(field, is_integer ? integer : truncated(real), item.width,
                         item.digits, plus_);
        break;
      case EditKind::f:
        n = edit_fixed(field, real, item.width, item.digits, scale_, plus_);
        break;
      case EditKind::e:
      case EditKind::d:
        n = edit_exponential(field, real, item.width, item.digits, item.exponent, scale_,
                             item.kind == EditKind::e ? 'E' : 'D', plus_);
        break;
      case EditKind::g:
        if (is_integer) {
          n = edit_integer(field, integer, item.width < 0 ? 0 : item.width, -1, plus_);
        } else {
          n = edit_general(field, real, item.width < 0 ? 0 : item.width, item.digits,
                           item.exponent, scale_, plus_, trailing);
        }
        break;
      case EditKind::l: return put_logical(item, is_integer ? integer != 0 : real != 0);
      default: {  // A of a number: its shortest text
        auto end = is_integer ? std::to_chars(field, field + 64, integer).ptr
                              : std::to_chars(field, field + 64, real).ptr;
        return put_text(item, std::string_view(field, static_cast<std::size_t>(end - field)));
      }
    }
    put_field(field, n, item.width < 0 ? 0 : item.width, trailing);
  }

 private:
  static long long truncated(double x) {
    constexpr double limit = 9.2e18;
    if (!(std::fabs(x) < limit)) return std::numeric_limits<long long>::max();
    return static_cast<long long>(x);
  }

  // Writes text at the current column: blanks fill a gap, text already there is overwritten.
  void put(const char* text, std::size_t length) {
    const std::size_t size = out_.size() - record_start_;
    if (column_ > size) out_.append(column_ - size, ' ');
    const std::size_t at = record_start_ + column_;
    const std::size_t overlap = std::min(length, out_.size() - at);
    if (overlap > 0) out_.replace(at, overlap, text, overlap);
    out_.append(text + overlap, length - overlap);
    column_ += length;
  }

  void put_repeated(char c, std::size_t count) {
    const std::size_t size = out_.size() - record_start_;
    if (column_ == size) {
      out_.append(count, c);
      column_ += count;
      return;
    }
    const std::string run(count, c);
    put(run.data(), count);
  }

  // A field of `width` columns (0: just the text) right-adjusted, or '*' when n < 0.
  void put_field(const char* text, int n, int width, int trailing) {
    if (n < 0) return put_repeated('*', static_cast<std::size_t>(width > 0 ? width : 1));
    if (width > n + trailing) put_repeated(' ', static_cast<std::size_t>(width - n - trailing));
    put(text, static_cast<std::size_t>(n));
    if (trailing > 0) put_repeated(' ', static_cast<std::size_t>(trailing));
  }

  // Aw: the leftmost w characters, or the text right-adjusted in w; A: the text as it is.
  void put_text(const EditItem& item, std::string_view text) {
    const bool numeric = item.kind != EditKind::a;
    const int width = item.width;
    if (width < 0 || (width == 0 && numeric)) return put(text.data(), text.size());
    const auto w = static_cast<std::size_t>(width);
    if (text.size() >= w) return put(text.data(), w);
    put_repeated(' ', w - text.size());
    put(text.data(), text.size());
  }

  void put_logical(const EditItem& item, bool flag) {
    if (item.kind == EditKind::a) return put_text(item, flag ? "T" : "F");
    const int width = item.width > 0 ? item.width : 1;
    put_repeated(' ', static_cast<std::size_t>(width - 1));
    put(flag ? "T" : "F", 1);
  }

  std::span<const FormatValue> values_;
  std::string& out_;
  std::vector<std::size_t>* record_ends_;
  std::size_t record_start_;
  std::size_t column_ = 0;
  std::size_t next_ = 0;
  int scale_ = 0;
  bool plus_ = false;
  bool advance_ = true;
};

}  // namespace

bool append_records(std::string& out, std::vector<std::size_t>* record_ends,
                    std::string_view format, std::span<const FormatValue> values) {
  OutputHandler handler(values, out, record_ends);
  walk_format(compiled_format(format), handler);
  return handler.advance();
}

}  // namespace detail

bool append_format_text(std::string& out, std::string_view format,
                        std::span<const FormatValue> values) {
  return detail::append_records(out, nullptr, format, values);
}

FormattedRecords format_records(std::string_view format, std::span<const FormatValue> values) {
  std::string text;
  std::vector<std::size_t> ends;
  FormattedRecords result;
  result.advance = detail::append_records(text, &ends, format, values);
  std::size_t start = 0;
  for (std::size_t end : ends) {
    result.records.emplace_back(text, start, end - start);
    start = end + 1;
  }
  result.records.emplace_back(text, start);
  return result;
}

std::string format_text(std::string_view format, std::initializer_list<FormatValue> values) {
  return format_text(format, std::span<const FormatValue>(values.begin(), values.size()));
}

std::string format_text(std::string_view format, std::span<const FormatValue> values) {
  std::string text;
  detail::append_records(text, nullptr, format, values);
  return text;
}

int write_formatted(int unit, std::string_view format,
                    std::initializer_list<FormatValue> values) {
  return write_formatted(unit, format,
                         std::span<const FormatValue>(values.begin(), values.size()));
}

int write_formatted(int unit, std::string_view format, std::span<const FormatValue> values) {
  const FormattedRecords result = format_records(format, values);
  int status = 0;
  for (std::size_t r = 0; r < result.records.size(); ++r) {
    const bool last = r + 1 == result.records.size();
    const int s = write_line(unit, result.records[r], !last || result.advance);
    if (status == 0) status = s;
  }
  return status;
}

}  // namespace pelmo
