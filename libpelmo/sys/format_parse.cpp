// Parsing of Fortran-style format texts into a FormatProgram, and the per-thread cache of parsed
// formats. Blanks are ignored outside literals (as in Fortran), letters may be of either case,
// and commas between items may be left out where Fortran allows it ("1PE12.4", "/1X").
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <unordered_map>

#include "sys/failure.hpp"  // for fail
#include "sys/format_program.hpp"

namespace pelmo::detail {

namespace {

class FormatParser {
 public:
  explicit FormatParser(std::string_view text) : text_(text) {}

  FormatProgram parse() {
    skip_blanks();
    const bool parenthesised = pos_ < text_.size() && text_[pos_] == '(';
    if (parenthesised) ++pos_;
    open_group(1);
    parse_list(parenthesised);
    close_group();
    skip_blanks();
    if (pos_ != text_.size()) error("text after the closing parenthesis");
    finish();
    return std::move(program_);
  }

 private:
  [[noreturn]] void error(const char* what) const {
    fail("Format error (", what, ") in \"", text_, "\" at column ", pos_ + 1);
  }

  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  // The next non-blank character in upper case, or 0 at the end.
  char peek() {
    skip_blanks();
    return pos_ < text_.size() ? static_cast<char>(std::toupper(
                                     static_cast<unsigned char>(text_[pos_])))
                               : '\0';
  }

  bool at_digit() { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }

  // An unsigned number (blanks between digits ignored); -1 when none stands here.
  int number() {
    if (!at_digit()) return -1;
    long long n = 0;
    while (at_digit()) {
      n = n * 10 + (text_[pos_++] - '0');
      if (n > 1000000) error("number too large");
    }
    return static_cast<int>(n);
  }

  // How many times an item runs, or how many columns it moves: nested repeat counts multiply,
  // so "(1000000(1000000('x')))" would write 10^12 characters. A tab to column n pads a record
  // by up to n columns when anything follows it: "(1000000(T1000000,''/))" wrote 10^12 blanks.
  static long long expansion_of(const EditItem& item) {
    switch (item.kind) {
      case EditKind::x:
      case EditKind::t:
      case EditKind::tr: return std::max(item.value, 1);
      case EditKind::literal: return std::max<long long>(1, static_cast<long long>(item.text.size()));
      default: return std::max(item.repeat, 1);
    }
  }

  void add(EditItem item) {
    const long long outer = multipliers_.empty() ? 1 : multipliers_.back();
    if (outer * expansion_of(item) > max_format_expansion) error("repeat counts too large");
    if (is_data_edit(item.kind)) program_.has_data = true;
    program_.items.push_back(std::move(item));
  }

  void open_group(int repeat) {
    EditItem item;
    item.kind = EditKind::group_open;
    item.repeat = repeat;
    if (static_cast<int>(open_stack_.size()) >= max_group_depth) error("groups nested too deep");
    open_stack_.push_back(static_cast<int>(program_.items.size()));
    const long long outer = multipliers_.empty() ? 1 : multipliers_.back();
    add(std::move(item));
    multipliers_.push_back(outer * std::max(repeat, 1));
  }

  void close_group() {
    const int open = open_stack_.back();
    open_stack_.pop_back();
    multipliers_.pop_back();
    EditItem item;
    item.kind = EditKind::group_close;
    item.match = open;
    program_.items[open].match = static_cast<int>(program_.items.size());
    // Reversion goes to the group whose ")" is the last one before the outer ")".
    if (open_stack_.size() == 1) last_top_group_ = open;
    add(std::move(item));
  }

  // Items up to the closing parenthesis (or the end of the text for the outer list).
  void parse_list(bool expect_close) {
    for (;;) {
      const char c = peek();
      if (c == '\0') {
        if (expect_close) error("missing closing parenthesis");
        return;
      }
      if (c == ')') {
        if (!expect_close) error("unbalanced parenthesis");
        ++pos_;
        return;
      }
      if (c == ',') {
        ++pos_;
        continue;
      }
      parse_item();
    }
  }

  void parse_literal(char quote) {
    ++pos_;
    EditItem item;
    item.kind = EditKind::literal;
    for (;;) {
      if (pos_ >= text_.size()) error("unterminated literal");
      const char c = text_[pos_++];
      if (c == quote) {
        if (pos_ < text_.size() && text_[pos_] == quote) {
          item.text += quote;
          ++pos_;
          continue;
        }
        break;
      }
      item.text += c;
    }
    add(std::move(item));
  }

  void parse_item() {
    char c = peek();
    if (c == '\'' || c == '"') return parse_literal(text_[pos_]);
    bool negative = false;
    if (c == '-' || c == '+') {
      negative = c == '-';
      ++pos_;
      if (!at_digit()) error("sign without a number");
    }
    const int count = number();
    c = peek();
    if (negative && c != 'P') error("a signed number stands only before P");
    if (c == '\0') error("number without a descriptor");
    ++pos_;
    EditItem item;
    switch (c) {
      case '(':
        open_group(count < 0 ? 1 : count);
        parse_list(true);
        close_group();
        return;
      case 'P':
        if (count < 0) error("P without a scale factor");
        item.kind = EditKind::scale;
        item.value = negative ? -count : count;
        return add(std::move(item));
      case 'X':
        item.kind = EditKind::x;
        item.value = count < 0 ? 1 : count;
        return add(std::move(item));
      case 'H':
        if (count <= 0 || pos_ + count > text_.size()) error("bad Hollerith count");
        item.kind = EditKind::literal;
        item.text = std::string(text_.substr(pos_, count));
        pos_ += count;
        return add(std::move(item));
      case '/':
        item.kind = EditKind::slash;
        item.repeat = count < 0 ? 1 : count;
        return add(std::move(item));
      case ':':
        item.kind = EditKind::colon;
        return add(std::move(item));
      case '$':
      case '\\':
        item.kind = EditKind::dollar;
        return add(std::move(item));
      case 'T': {
        const char next = peek();
        item.kind = EditKind::t;
        if (next == 'L' || next == 'R') {
          item.kind = next == 'L' ? EditKind::tl : EditKind::tr;
          ++pos_;
        }
        item.value = number();
        if (item.value < 0) error("T without a column");
        return add(std::move(item));
      }
      case 'B': {
        const char next = peek();
        if (next != 'N' && next != 'Z') error("B must be BN or BZ");
        ++pos_;
        item.kind = next == 'N' ? EditKind::blank_null : EditKind::blank_zero;
        return add(std::move(item));
      }
      case 'S': {
        const char next = peek();
        item.kind = EditKind::sign_suppress;
        if (next == 'P' || next == 'S') {
          ++pos_;
          if (next == 'P') item.kind = EditKind::sign_plus;
        }
        return add(std::move(item));
      }
      default:
        break;
    }
    item.repeat = count < 0 ? 1 : count;
    if (count == 0) error("repeat count of zero");
    switch (c) {
      case 'A': item.kind = EditKind::a; break;
      case 'I': item.kind = EditKind::i; break;
      case 'F': item.kind = EditKind::f; break;
      case 'E': item.kind = EditKind::e; break;
      case 'D': item.kind = EditKind::d; break;
      case 'G': item.kind = EditKind::g; break;
      case 'L': item.kind = EditKind::l; break;
      default: --pos_; error("unknown edit descriptor");
    }
    item.width = number();
    if (item.width >= 0 && peek() == '.') {
      ++pos_;
      item.digits = number();
      if (item.digits < 0) error("missing digits after the point");
    }
    const bool exponent_form = item.kind == EditKind::e || item.kind == EditKind::d ||
                               item.kind == EditKind::g;
    if (exponent_form && item.digits >= 0 && peek() == 'E') {
      ++pos_;
      item.exponent = number();
      // A double's exponent has at most three digits; more than nine would not fit the
      // digit arithmetic of the field.
      if (item.exponent <= 0 || item.exponent > max_exponent_width) error("bad exponent width");
    }
    const bool needs_width = item.kind != EditKind::a && item.kind != EditKind::g &&
                             item.kind != EditKind::l;
    if (needs_width && item.width < 0) error("missing field width");
    if ((item.kind == EditKind::f || item.kind == EditKind::e || item.kind == EditKind::d) &&
        item.digits < 0) {
      item.digits = 0;  // "F10" as some compilers take it: no decimals
    }
    add(std::move(item));
  }

  void finish() {
    program_.reversion_start = last_top_group_ >= 0 ? last_top_group_ : 0;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  FormatProgram program_;
  std::vector<int> open_stack_;
  std::vector<long long> multipliers_;  // product of the repeat counts of the open groups
  int last_top_group_ = -1;
};

// Hash and equality that accept a string_view, so a lookup needs no std::string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct FormatCache {
  std::unordered_map<std::string, std::unique_ptr<FormatProgram>, TextHash, std::equal_to<>>
      programs;
  std::string last_text;
  const FormatProgram* last = nullptr;
};

}  // namespace

FormatProgram parse_format(std::string_view format) { return FormatParser(format).parse(); }

const FormatProgram& compiled_format(std::string_view format) {
  thread_local FormatCache cache;
  if (cache.last && format == cache.last_text) return *cache.last;
  auto it = cache.programs.find(format);
  if (it == cache.programs.end()) {
    // The suite uses a few hundred format texts; formats built at run time (with a width or
    // a count in them) would otherwise make the cache grow without bound. Nothing holds a
    // program across calls, so the cache can start again.
    if (cache.programs.size() >= max_cached_formats) {
      cache.programs.clear();
      cache.last = nullptr;
    }
    auto program = std::make_unique<FormatProgram>(parse_format(format));
    it = cache.programs.emplace(std::string(format), std::move(program)).first;
  }
  cache.last_text.assign(format);
  cache.last = it->second.get();
  return *cache.last;
}

}  // namespace pelmo::detail
