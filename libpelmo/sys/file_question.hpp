// The file-name question that completes the answer field by field from a default
// specification (i05efnd, with its prompt i05efprompt), and the reader and writer of tables of
// numbers in text files whose data block is found whatever header precedes it (i05rra5).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelmo {

// Statuses of i05efnd besides those of the file-specification split.
inline constexpr int efnd_no_default = 2;      // the default was blank
inline constexpr int efnd_no_file_system = 3;  // the block had no file-system word; FAT32 used

// Asks for a file name with the default specification `spec` (fixed text; the answer comes
// back in it). A blank answer or "." keeps the default; a missing name or extension, or "*",
// is taken from the default. status 0, a warning of the table above or of the split, or the
// negative split status of a default that cannot be split (the answer is then blank).
void i05efnd(std::string_view prompt, std::string& spec, std::string_view comment_set,
             int prompt_column, int& status);
// Writes the prompt of i05efnd: the prompt line with the default, at the prompt column.
void i05efprompt(std::string_view prompt, std::string_view default_text, int prompt_column);

// Statuses of i05rra5.
inline constexpr int rra_no_data = -1;        // no data block recognised
inline constexpr int rra_table_full = -2;     // more data rows than the row limit
inline constexpr int rra_no_rows = -3;        // WRITE with a row count of 0
inline constexpr int rra_no_columns = -4;     // WRITE with a column count of 0
inline constexpr int rra_io_error = -6;       // a write failed, or no row could be read
inline constexpr int rra_few_columns = -7;    // the file has fewer columns than requested
inline constexpr int rra_over_capacity = -8;  // counts above the limits

// A table of reals stored column by column: element (row, column), both from 1, is
// values[(column - 1) * row_limit + row - 1].
struct RealTable {
  std::span<double> values;
  int row_limit = 0;
  int column_limit = 0;
  double& at(int row, int column) const {
    return values[static_cast<std::size_t>(column - 1) * row_limit + row - 1];
  }
};

// The reader i05rra5 hands a file of the instrument layout to: i05rsve, or i05rod2 in the
// control-file plotter, whose messages tell a header fault from an intensity fault.
enum class InstrumentLayoutReader { i05rsve, i05rod2 };

// Reads (any mode but "WRITE") or writes ("WRITE") a table on a unit already connected to its
// file. Reading finds the data block (N equal numeric lines, N from "/NSIM n" in the mode, at
// least 2; "2D" in the mode needs two numbers a line), takes the header from the first
// non-blank line before it and fills the requested rows and columns; the counts are in/out.
// A file of the instrument layout (a line of 15 words whose fourth begins with "Bo") is read by
// the layout reader as two columns.
void i05rra5(std::string_view mode, int unit, const RealTable& table, int& row_count,
             int& column_count, std::string& header, int& status,
             InstrumentLayoutReader layout_reader = InstrumentLayoutReader::i05rsve);

}  // namespace pelmo
