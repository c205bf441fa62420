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

// The routines i05rra5 reads a table with: how it counts and takes the words of a line, and the
// reader it hands a file of the instrument layout to. The library's own (r02numw1, r02tnw1,
// i05rsve) see an empty word between two commas or semicolons; the control-file plotter links
// routines of its own that skip empty fields, and i05rod2.
struct TableReaderRoutines {
  // The number of words of a line.
  int (*count_words)(std::string_view line, std::string_view delimiters);
  // The next word of a line, its state (element 1 set to 1 for a new line) kept by the caller;
  // true when a word was delivered, status 1 for the last word of the line.
  bool (*next_word)(std::string_view line, std::string_view delimiters, std::string& word,
                    int& word_length, std::span<int, 9> state, int& status);
  // Reads a file of the instrument layout from its start into s and intensity (i05rsve's
  // arguments).
  void (*read_layout)(int unit, std::string_view mode, std::span<double> s,
                      std::span<double> intensity, int nmax, int& n, std::string& title,
                      int& status);
};

// The library's table reader routines: r02numw1, r02tnw1 and i05rsve.
const TableReaderRoutines& library_table_routines();

// Reads (any mode but "WRITE") or writes ("WRITE") a table on a unit already connected to its
// file. Reading finds the data block (N equal numeric lines, N from "/NSIM n" in the mode, at
// least 2; "2D" in the mode needs two numbers a line), takes the header from the first
// non-blank line before it and fills the requested rows and columns; the counts are in/out.
// A file of the instrument layout (a line of 15 words whose fourth begins with "Bo") is read by
// the layout reader as two columns.
void i05rra5(std::string_view mode, int unit, const RealTable& table, int& row_count,
             int& column_count, std::string& header, int& status,
             const TableReaderRoutines& routines = library_table_routines());

}  // namespace pelmo
