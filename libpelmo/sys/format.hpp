// The one record and format layer: Fortran-style format texts as the suite writes them, such as
// "(1X,A,I5,2F8.3)" or "( A )", turned into records of text, and records read back through the
// same descriptors; also list-directed ("free format") output and input.
//
// Output descriptors: A, Aw, Iw, Iw.m, Fw.d (leading "0." kept), Ew.d (mantissa 0.d, so E15.7 of
// 0.01234567 is "  0.1234567E-01"), Dw.d, Gw.d, Lw, the kP scale factor, nX, Tn/TLn/TRn,
// quoted literals and nH, "/" (a new record), "$" or "\" (no advance at the end), repeat counts
// and groups; a value that does not fit its field fills it with "*". Input adds BN/BZ and reads
// blank numeric fields as 0.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelmo {

// One item of an output list: an integer, a real (double or float), a logical or a text. A text
// item refers to the caller's characters, which must outlive it (as they do in a braced list
// given straight to a call).
class FormatValue {
 public:
  FormatValue(int v) : value_(static_cast<long long>(v)) {}
  FormatValue(long v) : value_(static_cast<long long>(v)) {}
  FormatValue(long long v) : value_(v) {}
  // Counts and sizes: an unsigned value beyond the long long range would not be a count.
  FormatValue(unsigned v) : value_(static_cast<long long>(v)) {}
  FormatValue(unsigned long v) : value_(static_cast<long long>(v)) {}
  FormatValue(unsigned long long v) : value_(static_cast<long long>(v)) {}
  FormatValue(double v) : value_(v) {}
  FormatValue(float v) : value_(static_cast<double>(v)), single_(true) {}
  FormatValue(bool v) : value_(v) {}
  FormatValue(const char* v) : value_(std::string_view(v)) {}
  FormatValue(const std::string& v) : value_(std::string_view(v)) {}
  FormatValue(std::string_view v) : value_(v) {}

  // The value as given (integers widened to long long, floats to double).
  const std::variant<long long, double, bool, std::string_view>& value() const { return value_; }
  // True for a single-precision real (list-directed output shows fewer digits).
  bool single() const { return single_; }

 private:
  std::variant<long long, double, bool, std::string_view> value_;
  bool single_ = false;
};

// The records one format produces for one output list.
struct FormattedRecords {
  std::vector<std::string> records;
  bool advance = true;  // false when the format ended with "$": the last record stays open
};

// Formats an output list. Format reversion as in Fortran: when items remain at the end of the
// format, a new record starts at the last top-level group.
FormattedRecords format_records(std::string_view format, std::span<const FormatValue> values);
// The records joined by '\n' (no final line end): the common one-line case.
std::string format_text(std::string_view format, std::initializer_list<FormatValue> values = {});
// The same for a list held in a span.
std::string format_text(std::string_view format, std::span<const FormatValue> values);
// Appends the records joined by '\n' to `out` (no allocation once `out` has room: for loops that
// build a long text); returns false when the format ended with "$" (no advance).
bool append_format_text(std::string& out, std::string_view format,
                        std::span<const FormatValue> values);
// Writes the records on a unit; returns the first non-zero write status, or 0.
int write_formatted(int unit, std::string_view format,
                    std::initializer_list<FormatValue> values = {});
// The same for a list held in a span.
int write_formatted(int unit, std::string_view format, std::span<const FormatValue> values);

// List-directed output: one leading blank, then the items in gfortran's default layouts: an
// integer in 12 columns (21 beyond the 32-bit range), a double as G25.17E3 (E form 1PE25.16E3)
// and a float as G16.9E2 (1PE16.8E2) after one blank, a logical as " T" or " F", and a text as
// it is (a blank before it only when it follows a number or a logical).
std::string list_directed_text(std::span<const FormatValue> values);
// The same for a braced list.
std::string list_directed_text(std::initializer_list<FormatValue> values);
// Writes one list-directed record on a unit.
int write_list_directed(int unit, std::initializer_list<FormatValue> values);
// The same for a list held in a span.
int write_list_directed(int unit, std::span<const FormatValue> values);

// One item of an input list.
using FormatTarget = std::variant<int*, long long*, double*, float*, bool*, std::string*>;

// Reads values from a record by a format (a text holding '\n' gives further records to "/" and
// reversion); a short record reads as if padded with blanks. A text target of size n > 0 is a
// fixed-length text of length n; an empty one takes what the field holds. Status 0,
// io_end_of_file when records run out, or io_bad_record for a field that is not a number.
int read_formatted(std::string_view record, std::string_view format,
                   std::initializer_list<FormatTarget> targets);
// The same for targets held in a span.
int read_formatted(std::string_view record, std::string_view format,
                   std::span<const FormatTarget> targets);
// Reads records from a unit by a format; each call starts with a new record.
int read_formatted(int unit, std::string_view format, std::initializer_list<FormatTarget> targets);
// The same for targets held in a span.
int read_formatted(int unit, std::string_view format, std::span<const FormatTarget> targets);
// List-directed input from a unit: values separated by blanks or commas, across lines as
// needed; "/" ends the list; a string target takes one (possibly quoted) item.
// Two commas in a row (or "r*" without a value) leave their target unchanged; r*value repeats
// a value; an integer target refuses a real ("1.5"). Status 0, io_end_of_file when the input
// ends before the list is filled, io_bad_record for an item that does not fit its target.
int read_list_directed(int unit, std::initializer_list<FormatTarget> targets);
// The same for targets held in a span.
int read_list_directed(int unit, std::span<const FormatTarget> targets);
// List-directed input from a text, whose '\n' separate its records.
int read_list_directed(std::string_view text, std::initializer_list<FormatTarget> targets);
// The same for targets held in a span.
int read_list_directed(std::string_view text, std::span<const FormatTarget> targets);

}  // namespace pelmo
