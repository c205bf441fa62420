// Formatted input: fields cut from records by the same compiled formats as output. A record
// shorter than the format is read as if padded with blanks, a blank numeric field is 0, BN
// (the default) ignores blanks inside a numeric field and BZ reads them as zeros; F, E, D and G
// fields without a point get d implied decimals, and numbers are converted correctly rounded.
#include <charconv>
#include <cmath>
#include <string>

#include "sys/format.hpp"
#include "sys/format_program.hpp"
#include "sys/units.hpp"  // for read_line and the io statuses

namespace pelmo {

namespace detail {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The field with blanks removed (BN) or turned into zeros after the first non-blank (BZ).
std::string squeeze_field(std::string_view field, bool blank_zero) {
  std::string text;
  text.reserve(field.size());
  bool started = false;
  for (char c : field) {
    if (is_blank(c)) {
      if (blank_zero && started) text.push_back('0');
      continue;
    }
    started = true;
    text.push_back(c);
  }
  return text;
}

}  // namespace

int read_integer_field(std::string_view field, bool blank_zero, long long& value) {
  const std::string text = squeeze_field(field, blank_zero);
  if (text.empty()) {
    value = 0;
    return io_success;
  }
  const char* first = text.data();
  const char* last = first + text.size();
  if (*first == '+') ++first;
  auto result = std::from_chars(first, last, value);
  if (result.ec != std::errc() || result.ptr != last || first == last) return io_bad_record;
  return io_success;
}

int read_real_field(std::string_view field, bool blank_zero, int decimals, int scale,
                    double& value) {
  const std::string text = squeeze_field(field, blank_zero);
  if (text.empty()) {
    value = 0;
    return io_success;
  }
  // Rebuild the number as "<sign><digits>e<exponent>" for from_chars: the point is removed and
  // the exponent takes the fraction digits (or the implied d), and the scale factor when the
  // field has no exponent of its own.
  std::string number;
  number.reserve(text.size() + 8);
  std::size_t p = 0;
  if (text[p] == '+' || text[p] == '-') {
    if (text[p] == '-') number.push_back('-');
    ++p;
  }
  const std::size_t digits_start = number.size();
  bool point = false;
  int fraction_digits = 0;
  for (; p < text.size(); ++p) {
    const char c = text[p];
    if (c >= '0' && c <= '9') {
      number.push_back(c);
      if (point) ++fraction_digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (number.size() == digits_start) {
    // No digits: perhaps "Infinity" or "NaN", which from_chars knows.
    double special = 0;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    auto result = std::from_chars(first, text.data() + text.size(), special);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
      return io_bad_record;
    }
    value = special;
    return io_success;
  }
  bool has_exponent = false;
  long long exponent = 0;
  if (p < text.size()) {
    char c = static_cast<char>(text[p] | 0x20);
    if (c == 'e' || c == 'd' || c == 'q') ++p;
    if (p >= text.size()) return io_bad_record;
    const char* first = text.data() + p;
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;
    auto result = std::from_chars(first, last, exponent);
    if (result.ec != std::errc() || result.ptr != last || first == last) return io_bad_record;
    has_exponent = true;
  }
  long long shift = point ? fraction_digits : (decimals > 0 ? decimals : 0);
  if (!has_exponent) shift += scale;
  number.push_back('e');
  number += std::to_string(exponent - shift);
  auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone out of range: underflow to 0, overflow to infinity.
    const bool tiny = exponent - shift < 0;
    value = tiny ? 0.0 : HUGE_VAL;
    if (number[0] == '-') value = -value;
    return tiny ? io_success : io_bad_record;
  }
  return result.ec == std::errc() ? io_success : io_bad_record;
}

namespace {

// Supplies the records of one read: from a text (records split at '\n') or from a unit.
class RecordSource {
 public:
  explicit RecordSource(std::string_view text) : text_(text), from_text_(true) {}
  explicit RecordSource(int unit) : unit_(unit) {}

  int next(std::string& record) {
    if (from_text_) {
      if (text_done_) return io_end_of_file;
      const std::size_t end = text_.find('\n');
      record.assign(text_.substr(0, end));
      if (end == std::string_view::npos) {
        text_done_ = true;
      } else {
        text_.remove_prefix(end + 1);
      }
      return io_success;
    }
    return read_line(unit_, record);
  }

 private:
  std::string_view text_;
  int unit_ = 0;
  bool from_text_ = false;
  bool text_done_ = false;
};

class InputHandler {
 public:
  InputHandler(std::span<const FormatTarget> targets, RecordSource& source)
      : targets_(targets), source_(source) {}

  int start() { return status_ = source_.next(record_); }
  int status() const { return status_; }

  bool has_item() const { return status_ == io_success && next_ < targets_.size(); }

  void next_record() {
    if (status_ == io_success) status_ = source_.next(record_);
    column_ = 0;
  }

  void control(const EditItem& item) {
    switch (item.kind) {
      case EditKind::x:
      case EditKind::tr: column_ += static_cast<std::size_t>(item.value); break;
      case EditKind::t: column_ = item.value > 0 ? static_cast<std::size_t>(item.value - 1) : 0;
        break;
      case EditKind::tl:
        column_ = column_ > static_cast<std::size_t>(item.value)
                      ? column_ - static_cast<std::size_t>(item.value) : 0;
        break;
      case EditKind::slash:
        for (int r = 0; r < item.repeat; ++r) next_record();
        break;
      case EditKind::scale: scale_ = item.value; break;
      case EditKind::blank_null: blank_zero_ = false; break;
      case EditKind::blank_zero: blank_zero_ = true; break;
      case EditKind::literal: column_ += item.text.size(); break;  // skipped on input
      default: break;
    }
  }

  void data(const EditItem& item) {
    const FormatTarget& target = targets_[next_++];
    if (auto* text = std::get_if<std::string*>(&target)) return read_text(item, **text);
    const std::string_view f = field(item.width);
    int status = io_success;
    if (item.kind == EditKind::l || std::holds_alternative<bool*>(target)) {
      bool flag = false;
      status = read_logical(f, flag);
      if (status == io_success) assign(target, flag ? 1.0 : 0.0, flag ? 1 : 0);
    } else if (item.kind == EditKind::i || item.kind == EditKind::a) {
      long long integer = 0;
      status = read_integer_field(f, blank_zero_, integer);
      if (status == io_success) assign(target, static_cast<double>(integer), integer);
    } else {
      double real = 0;
      status = read_real_field(f, blank_zero_, item.digits, scale_, real);
      if (status == io_success) assign(target, real, static_cast<long long>(std::trunc(real)));
    }
    if (status != io_success) status_ = status;
  }

 private:
  // The next w columns of the record (fewer at its end: the rest reads as blanks).
  std::string_view field(int width) {
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    const std::size_t at = std::min(column_, record_.size());
    column_ += w;
    return std::string_view(record_).substr(at, std::min(w, record_.size() - at));
  }

  // Aw into a text of declared length n: the rightmost n characters when w >= n, else the w
  // characters left-adjusted and padded with blanks; A takes n columns (the rest of the record
  // for an empty text, which then takes the length it reads).
  void read_text(const EditItem& item, std::string& text) {
    const std::size_t declared = text.size();
    std::size_t width = item.width >= 0 ? static_cast<std::size_t>(item.width) : declared;
    if (item.width < 0 && declared == 0) width = record_.size() > column_ ? record_.size() - column_ : 0;
    const std::string_view f = field(static_cast<int>(width));
    std::string padded(f);
    padded.resize(width, ' ');
    if (declared == 0) {
      text = padded;
    } else if (width >= declared) {
      text = padded.substr(width - declared);
    } else {
      text = padded;
      text.resize(declared, ' ');
    }
  }

  static int read_logical(std::string_view f, bool& flag) {
    std::size_t p = 0;
    while (p < f.size() && is_blank(f[p])) ++p;
    if (p < f.size() && f[p] == '.') ++p;
    if (p >= f.size()) return io_bad_record;
    const char c = static_cast<char>(f[p] | 0x20);
    if (c != 't' && c != 'f') return io_bad_record;
    flag = c == 't';
    return io_success;
  }

  static void assign(const FormatTarget& target, double real, long long integer) {
    std::visit(
        [&](auto* p) {
          using T = std::remove_pointer_t<decltype(p)>;
          if constexpr (std::is_same_v<T, double>) {
            *p = real;
          } else if constexpr (std::is_same_v<T, float>) {
            *p = static_cast<float>(real);
          } else if constexpr (std::is_same_v<T, bool>) {
            *p = integer != 0;
          } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, long long>) {
            *p = static_cast<T>(integer);
          }
        },
        target);
  }

  std::span<const FormatTarget> targets_;
  RecordSource& source_;
  std::string record_;
  std::size_t column_ = 0;
  std::size_t next_ = 0;
  int scale_ = 0;
  bool blank_zero_ = false;
  int status_ = io_success;
};

int run_input(RecordSource& source, std::string_view format,
              std::span<const FormatTarget> targets) {
  InputHandler handler(targets, source);
  if (handler.start() != io_success) return handler.status();
  walk_format(compiled_format(format), handler);
  return handler.status();
}

}  // namespace

}  // namespace detail

int read_formatted(std::string_view record, std::string_view format,
                   std::initializer_list<FormatTarget> targets) {
  detail::RecordSource source(record);
  return detail::run_input(source, format,
                           std::span<const FormatTarget>(targets.begin(), targets.size()));
}

int read_formatted(int unit, std::string_view format,
                   std::initializer_list<FormatTarget> targets) {
  detail::RecordSource source(unit);
  return detail::run_input(source, format,
                           std::span<const FormatTarget>(targets.begin(), targets.size()));
}

}  // namespace pelmo
