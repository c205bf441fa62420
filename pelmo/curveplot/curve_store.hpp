// The curve store of the plotter: the list of files to show (from the command line, CON
// control files and the file dialog) and the columns read from them.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::curveplot {

// Limits of the store.
inline constexpr int max_files = 25;
inline constexpr int max_rows = 5001;
inline constexpr int max_columns = 50;
// A Y column entry that ends the list; 0 stands for the column after the previous entry.
inline constexpr int end_of_y_list = -1;

// Message texts of the loader.
inline constexpr std::string_view files_exceeded_con = "-E- 1 Exceeded max. number of files (";
inline constexpr std::string_view files_exceeded_word = "-E- 2 Exceeded max. number of files (";
inline constexpr std::string_view wrong_format = "CURVEPLOT -E- Wrong data format in";
inline constexpr std::string_view x_index_out = "-E- X-index out of range in";
inline constexpr std::string_view y_index_out = "-E- Y-index out of range in";
inline constexpr std::string_view columns_exceeded_x = "-E- 1 Exceeded total number of columns: ";
inline constexpr std::string_view columns_exceeded_y = "-E- 2 Exceeded total number of columns: ";
// A data or CON file that cannot be opened is named rather than dropped in silence.
inline constexpr std::string_view cannot_open = "CURVEPLOT -E- Cannot open file";

// One file of the list: what to read and how.
struct FileSlot {
  std::string file;  // as given; relative to the working directory
  std::string title;
  int x_column = 1;
  double x_factor = 1.0;
  std::array<int, max_columns> y_columns{};  // all 0: every column after X
  std::array<double, max_columns> y_factors = filled_factors();
  int y_power = 0;

  static std::array<double, max_columns> filled_factors() {
    std::array<double, max_columns> f{};
    f.fill(1.0);
    return f;
  }
};

// The list, the loaded columns (row k, column c from 1 at data[(c − 1)·max_rows + k − 1])
// and the per-file fields the drawing reads, each indexed from 0 by file.
struct CurveStore {
  std::vector<FileSlot> slots;
  int view_mode = 2;
  int n_sim = 5;
  std::vector<double> data = std::vector<double>(std::size_t{max_rows} * max_columns, 0.0);
  int n_curve_columns = 0;
  std::vector<int> first_column, n_columns, n_points;
  std::vector<std::string> file_titles, file_names;
  // Where messages go; the frame shows them in its message box.
  std::function<void(const std::string&)> show_message;

  int n_files() const { return static_cast<int>(slots.size()); }
  double& at(int row, int column) {
    return data[static_cast<std::size_t>(column - 1) * max_rows + row - 1];
  }
  double at(int row, int column) const {
    return data[static_cast<std::size_t>(column - 1) * max_rows + row - 1];
  }
};

// Whether a word is a key: its first non-blank character is "/", and a second "/" comes only
// after an "=" (a word with a second "/" before it is a path of this system, as the file
// dialog gives them).
bool is_key_word(std::string_view word);

// Takes one word: a view key, a CON file (its rows) or a data file. False once the list is
// full and the remaining words are to be ignored.
bool takeWord(CurveStore& store, std::string_view word);

// Takes the words in order until the list is full; true when a file was taken.
bool takeWords(CurveStore& store, std::span<const std::string> words);

// Reads every listed file anew into the store, dropping those that cannot be read; false
// when no file is left (the frame then opens its file dialog).
bool loadFiles(CurveStore& store);

}  // namespace pelmo::curveplot
