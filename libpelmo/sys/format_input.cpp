// Formatted input: fields cut from records by the same compiled formats as output. A record
// shorter than the format is read as if padded with blanks, a blank numeric field is 0, BN
// (the default) ignores blanks inside a numeric field and BZ reads them as zeros; F, E, D and G
// fields without a point get d implied decimals, and numbers are converted correctly rounded.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "sys/format.hpp"
#include "sys/format_program.hpp"
#include "sys/units.hpp"  // for read_line and the io statuses

namespace pelmo {

namespace detail {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The field with blanks removed (BN) or turned into zeros after the first non-blank (BZ),
// written to `out` (room for field.size() characters); returns its length.
std::size_t squeeze_field(std::string_view field, bool blank_zero, char* out) {
  std::size_t n = 0;
  bool started = false;
  for (char c : field) {
    if (is_blank(c)) {
      if (blank_zero && started) out[n++] = '0';
      continue;
    }
    started = true;
    out[n++] = c;
  }
  return n;
}

// Runs f with a scratch buffer of at least `size` characters: on the stack for the usual
// fields, so reading a number allocates nothing.
template <class F>
int with_scratch(std::size_t size, F f) {
  constexpr std::size_t small = 160;
  if (size <= small) {
    char buffer[small];
    return f(buffer);
  }
  std::string big(size, '\0');
  return f(big.data());
}

int parse_integer(std::string_view text, long long& value) {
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

// Converts a squeezed real field; `number` has room for text.size() + 24 characters.
int parse_real(std::string_view text, int decimals, int scale, char* number, double& value) {
  if (text.empty()) {
    value = 0;
    return io_success;
  }
  // Rebuild the number as "<sign><digits>e<exponent>" for from_chars: the point is removed and
  // the exponent takes the fraction digits (or the implied d), and the scale factor when the
  // field has no exponent of its own.
  std::size_t n = 0;
  std::size_t p = 0;
  if (text[p] == '+' || text[p] == '-') {
    if (text[p] == '-') number[n++] = '-';
    ++p;
  }
  const std::size_t digits_start = n;
  bool point = false;
  int fraction_digits = 0;
  for (; p < text.size(); ++p) {
    const char c = text[p];
    if (c >= '0' && c <= '9') {
      number[n++] = c;
      if (point) ++fraction_digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  const char* end = text.data() + text.size();
  if (n == digits_start) {
    // No digits: perhaps "Infinity" or "NaN", which from_chars knows.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const std::size_t at = static_cast<std::size_t>(first - text.data()) + (*first == '-');
    const char letter = at < text.size() ? static_cast<char>(text[at] | 0x20) : '\0';
    if (point || (letter != 'i' && letter != 'n')) return io_bad_record;
    auto result = std::from_chars(first, end, value);
    return result.ec == std::errc() && result.ptr == end ? io_success : io_bad_record;
  }
  bool has_exponent = false;
  long long exponent = 0;
  if (p < text.size()) {
    const char c = static_cast<char>(text[p] | 0x20);
    if (c == 'e' || c == 'd' || c == 'q') ++p;
    if (p >= text.size()) return io_bad_record;
    const char* first = text.data() + p;
    if (*first == '+') ++first;
    auto result = std::from_chars(first, end, exponent);
    if (result.ec != std::errc() || result.ptr != end || first == end) return io_bad_record;
    if (exponent > 100000 || exponent < -100000) exponent = exponent > 0 ? 100000 : -100000;
    has_exponent = true;
  }
  long long shift = point ? fraction_digits : (decimals > 0 ? decimals : 0);
  if (!has_exponent) shift += scale;
  const long long total = exponent - shift;
  number[n++] = 'e';
  n = static_cast<std::size_t>(std::to_chars(number + n, number + n + 22, total).ptr - number);
  auto result = std::from_chars(number, number + n, value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone out of range: underflow to 0, overflow refused.
    value = number[0] == '-' ? -0.0 : 0.0;
    return total < 0 ? io_success : io_bad_record;
  }
  return result.ec == std::errc() ? io_success : io_bad_record;
}

}  // namespace

int read_integer_field(std::string_view field, bool blank_zero, long long& value) {
  return with_scratch(field.size(), [&](char* buffer) {
    const std::size_t n = squeeze_field(field, blank_zero, buffer);
    return parse_integer(std::string_view(buffer, n), value);
  });
}

// The common field "  0.1234567E-01": blanks only around it, a point, an "E" exponent or none
// (then without a scale factor). from_chars reads it as it stands; false for any other field.
bool read_plain_real(std::string_view field, int scale, double& value) {
  std::size_t first = 0, last = field.size();
  while (first < last && is_blank(field[first])) ++first;
  while (last > first && is_blank(field[last - 1])) --last;
  const char* p = field.data() + first;
  const char* end = field.data() + last;
  const char* start = p;
  if (p < end && *p == '+') {
    start = ++p;
  } else if (p < end && *p == '-') {
    ++p;
  }
  bool digits = false, point = false;
  for (; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits = true;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits || !point) return false;
  if (p < end) {
    if (*p != 'E' && *p != 'e') return false;
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p == end) return false;
    for (; p < end; ++p) {
      if (*p < '0' || *p > '9') return false;
    }
  } else if (scale != 0) {
    return false;
  }
  auto result = std::from_chars(start, end, value);
  return result.ec == std::errc() && result.ptr == end;
}

int read_real_field(std::string_view field, bool blank_zero, int decimals, int scale,
                    double& value) {
  if (!blank_zero && read_plain_real(field, scale, value)) return io_success;
  return with_scratch(2 * field.size() + 24, [&](char* buffer) {
    const std::size_t n = squeeze_field(field, blank_zero, buffer);
    return parse_real(std::string_view(buffer, n), decimals, scale, buffer + n, value);
  });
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
      case EditKind::tr:
      case EditKind::t:
      case EditKind::tl: column_ = column_after_position(item, column_); break;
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
      if (status == io_success) status = assign_integer(target, flag ? 1 : 0);
    } else if (item.kind == EditKind::i || item.kind == EditKind::a) {
      long long integer = 0;
      status = read_integer_field(f, blank_zero_, integer);
      if (status == io_success) status = assign_integer(target, integer);
    } else {
      double real = 0;
      status = read_real_field(f, blank_zero_, item.digits, scale_, real);
      if (status == io_success) status = assign_real(target, real);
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
    if (item.width < 0 && declared == 0) {
      width = record_.size() > column_ ? record_.size() - column_ : 0;
    }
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

  // An integer field into its target; a value beyond an int target is a bad record (it
  // wrapped before).
  static int assign_integer(const FormatTarget& target, long long integer) {
    return std::visit(
        [&](auto* p) -> int {
          using T = std::remove_pointer_t<decltype(p)>;
          if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
            *p = static_cast<T>(integer);
          } else if constexpr (std::is_same_v<T, bool>) {
            *p = integer != 0;
          } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, long long>) {
            if (integer < std::numeric_limits<T>::min() || integer > std::numeric_limits<T>::max()) {
              return io_bad_record;
            }
            *p = static_cast<T>(integer);
          }
          return io_success;
        },
        target);
  }

  // A real field into its target; it is truncated only for an integer target, and refused
  // there when it is not finite or beyond the target's range.
  static int assign_real(const FormatTarget& target, double real) {
    return std::visit(
        [&](auto* p) -> int {
          using T = std::remove_pointer_t<decltype(p)>;
          if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
            *p = static_cast<T>(real);
          } else if constexpr (std::is_same_v<T, bool>) {
            *p = std::trunc(real) != 0;
          } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, long long>) {
            const double whole = std::trunc(real);
            // 2^63 and −2^63 are exact doubles; the long long range lies between them.
            if (!(whole >= static_cast<double>(std::numeric_limits<T>::min()) &&
                  whole < -static_cast<double>(std::numeric_limits<T>::min()))) {
              return io_bad_record;
            }
            *p = static_cast<T>(whole);
          }
          return io_success;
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
                   std::span<const FormatTarget> targets) {
  detail::RecordSource source(record);
  return detail::run_input(source, format, targets);
}

int read_formatted(std::string_view record, std::string_view format,
                   std::initializer_list<FormatTarget> targets) {
  return read_formatted(record, format,
                        std::span<const FormatTarget>(targets.begin(), targets.size()));
}

int read_formatted(int unit, std::string_view format, std::span<const FormatTarget> targets) {
  detail::RecordSource source(unit);
  return detail::run_input(source, format, targets);
}

int read_formatted(int unit, std::string_view format,
                   std::initializer_list<FormatTarget> targets) {
  return read_formatted(unit, format,
                        std::span<const FormatTarget>(targets.begin(), targets.size()));
}

}  // namespace pelmo
