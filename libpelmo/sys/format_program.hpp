// The compiled form of a format text, shared by the output and input sides of the format layer:
// a flat list of edit descriptors where a group is an opening item that knows its closing item.
// Compiled formats are cached per thread, so a format text used in a loop is parsed once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::detail {

// The kinds of items of a compiled format.
enum class EditKind {
  // data edit descriptors: they take one list item each
  a, i, f, e, d, g, l,
  // control edit descriptors
  x, t, tl, tr, slash, dollar, colon, scale, blank_null, blank_zero,
  sign_plus, sign_suppress, literal, group_open, group_close
};

// One edit descriptor with its numbers; unused numbers stay at their defaults.
struct EditItem {
  EditKind kind = EditKind::literal;
  int repeat = 1;       // repeat count of a data descriptor or a group; count of "/" and nX
  int width = -1;       // w; -1 when not given (A without w, G of a text)
  int digits = -1;      // d of F, E, D, G; m of Iw.m; -1 when not given
  int exponent = -1;    // e of Ew.dEe; -1 when not given
  int value = 0;        // n of X, T, TL, TR; k of kP
  int match = -1;       // index of the matching group_open / group_close item
  std::string text;     // a quoted literal or nH text
};

// A parsed format text. Items start with group_open of the outer parentheses and end with its
// group_close; reversion restarts at `reversion_start` (the last top-level group, or the outer
// group when there is none).
struct FormatProgram {
  std::vector<EditItem> items;
  int reversion_start = 0;
  bool has_data = false;  // false when the format holds no data descriptor
};

// True for the descriptors that take a list item.
inline bool is_data_edit(EditKind kind) { return kind <= EditKind::l; }

// The column (0-based) after a positioning edit X, TR, T or TL, the same on input and output;
// other edits leave it as it is.
inline std::size_t column_after_position(const EditItem& item, std::size_t column) {
  const auto value = static_cast<std::size_t>(item.value > 0 ? item.value : 0);
  switch (item.kind) {
    case EditKind::x:
    case EditKind::tr: return column + value;
    case EditKind::t: return value > 0 ? value - 1 : 0;
    case EditKind::tl: return column > value ? column - value : 0;
    default: return column;
  }
}

// Parses a format text; fails with a message naming the text when it is malformed.
FormatProgram parse_format(std::string_view format);
// The compiled form of a format text, parsed on first use and kept for the thread; the
// reference holds until the next call on the thread.
const FormatProgram& compiled_format(std::string_view format);

// The deepest nesting of parentheses a format may have (the outer ones count).
inline constexpr int max_group_depth = 32;
// The most times one item of a format may run, nested repeat counts multiplied (columns for
// nX and literals): the largest number a format text may hold.
inline constexpr long long max_format_expansion = 1000000;
// The widest exponent field e of Ew.dEe.
inline constexpr int max_exponent_width = 9;
// The most compiled formats kept per thread.
inline constexpr std::size_t max_cached_formats = 4096;

// Runs a compiled format as Fortran does: groups with their repeat counts, a stop at the first
// data descriptor (or ":") when the list is used up, and at the end of the format with items
// left a new record and reversion. The handler supplies has_item(), data(item) for one list
// item, control(item) for the other descriptors and next_record() for reversion.
template <class Handler>
void walk_format(const FormatProgram& program, Handler& handler) {
  struct Level {
    int open;
    int left;
  };
  Level stack[max_group_depth];
  int depth = 0;
  int pc = 0;
  bool consumed = false;  // a list item was taken since the format (re)started
  for (;;) {
    const EditItem& item = program.items[static_cast<std::size_t>(pc)];
    if (item.kind == EditKind::group_open) {
      stack[depth++] = {pc, item.repeat};
      ++pc;
    } else if (item.kind == EditKind::group_close) {
      if (--stack[depth - 1].left > 0) {
        pc = stack[depth - 1].open + 1;
        continue;
      }
      --depth;
      ++pc;
      if (depth == 0) {
        // A pass that took nothing would loop for ever: stop (the items are left unused).
        if (!handler.has_item() || !consumed) return;
        handler.next_record();
        consumed = false;
        if (program.reversion_start != 0) stack[depth++] = {0, 1};
        pc = program.reversion_start;
      }
    } else if (is_data_edit(item.kind)) {
      for (int r = 0; r < item.repeat; ++r) {
        if (!handler.has_item()) return;
        handler.data(item);
        consumed = true;
      }
      ++pc;
    } else if (item.kind == EditKind::colon) {
      if (!handler.has_item()) return;
      ++pc;
    } else {
      handler.control(item);
      ++pc;
    }
  }
}

// The longest field text the numeric editors build; a longer one is written as '*'.
inline constexpr int max_field = 512;

// The numeric editors write the field text without its leading blanks into `out` (room for
// max_field characters) and return its length, or -1 when it does not fit `width` (0: the
// shortest form). `plus` asks for a "+" on positive values (SP).
int edit_integer(char* out, long long value, int width, int min_digits, bool plus);
// Fw.d under the scale factor k (the value times 10^k).
int edit_fixed(char* out, double x, int width, int decimals, int scale, bool plus);
// Ew.dEe and Dw.d: mantissa 0.d…d (or k digits before the point under kP), then the exponent.
int edit_exponential(char* out, double x, int width, int decimals, int exponent_digits,
                     int scale, char letter, bool plus);
// Gw.dEe: the F form with trailing blanks for values in [0.1, 10^d), else the E form; the
// blanks to write after the text are returned in trailing_blanks.
int edit_general(char* out, double x, int width, int decimals, int exponent_digits, int scale,
                 bool plus, int& trailing_blanks);

// Reads an Iw field: sign and digits, blanks by BN/BZ, a blank field is 0; an io status.
int read_integer_field(std::string_view field, bool blank_zero, long long& value);
// Reads an F, E, D or G field: without a point the last `decimals` digits are the fraction, an
// exponent may be "E+03", "D-2", "Q3" or a bare sign ("1.5+3"), and without one the value is
// divided by 10^scale (kP); correctly rounded; an io status.
int read_real_field(std::string_view field, bool blank_zero, int decimals, int scale,
                    double& value);

}  // namespace pelmo::detail
