// Taking words into the file list and loading the listed files into the curve store.
#include "curve_store.hpp"

#include <cctype>
#include <optional>

#include "con_rows.hpp"
#include "plotter_library.hpp"   // for r02ckfs, r02t2s1
#include "sys/file_question.hpp"  // for i05rra5
#include "sys/line_input.hpp"     // for i05rsl
#include "sys/messages.hpp"       // for i05mes
#include "sys/number_text.hpp"    // for r02c2i1
#include "sys/units.hpp"          // for open_unit, close_unit

namespace pelmo::curveplot {
namespace {

// Units of a CON file and of a data file being read.
constexpr int con_unit = 21;
constexpr int data_unit = 22;
// The longest line of a CON file.
constexpr std::size_t con_line_length = 256;

void show(const CurveStore& store, const std::string& text) {
  if (store.show_message)
    store.show_message(text);
  else
    i05mes(text);
}

std::string quoted(std::string_view name) { return " \"" + std::string(name) + "\""; }

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Applies a key word (first non-blank character "/"): the view mode, or with "**" the power
// of the given slot. Keys of the frame's first pass are ignored here.
void apply_key(CurveStore& store, std::string_view key, FileSlot* power_slot) {
  key.remove_prefix(key.find('/') + 1);
  const auto at = [&](std::size_t i) { return i < key.size() ? upper(key[i]) : ' '; };
  if (at(0) == 'L') {
    store.view_mode = at(1) == 'L' ? 7 : 1;
  } else if (at(0) == 'A') {
    store.view_mode = 2;
  } else if (at(0) == '2') {
    store.view_mode = 3;
  } else if (at(0) == '4') {
    store.view_mode = 4;
  } else if (at(0) == '*' && at(1) == '*') {
    int status = 0;
    const int power = r02c2i1(key.substr(2), status);
    if (power_slot != nullptr && status >= 0) power_slot->y_power = power;
    store.view_mode = 2;
  }
}

std::string files_message(std::string_view text) {
  return std::string(text) + std::to_string(max_files) + ")";
}

// Reads the rows of a CON file into the list; false when the list became full.
bool take_con_file(CurveStore& store, const std::string& name) {
  if (open_unit(con_unit, name, OpenSpec{.status = FileStatus::existing, .read_only = true}) !=
      io_success) {
    show(store, std::string(cannot_open) + quoted(name));
    return true;
  }
  for (;;) {
    std::string line(con_line_length, ' ');
    int length = 0, status = 0;
    i05rsl(con_unit, line, length, "!", status);
    // The end of the file, and any other read error, ends this file's reading.
    if (status == line_comment) continue;
    if (status != line_read) break;
    ConRow row;
    const ConRowKind kind = parse_con_row(line.substr(0, static_cast<std::size_t>(length)), row);
    if (row.name.empty()) continue;
    if (store.n_files() == max_files) {
      show(store, files_message(files_exceeded_con));
      close_unit(con_unit);
      return false;
    }
    // The key of a row skipped for its X column still sets the view.
    FileSlot slot;
    slot.file = row.name;
    if (!row.key.empty()) apply_key(store, row.key, &slot);
    if (kind == ConRowKind::skipped) continue;
    slot.x_column = row.x_column;
    slot.x_factor = row.x_factor;
    slot.y_columns[0] = row.y_column;
    slot.y_factors[0] = row.y_factor;
    slot.y_columns[1] = end_of_y_list;
    store.slots.push_back(slot);
  }
  close_unit(con_unit);
  return true;
}

// Opens and reads one listed file into the table; the message of a failure was shown.
std::optional<int> read_table(CurveStore& store, FileSlot& slot, const RealTable& table,
                              int& columns) {
  std::string spec = slot.file;
  int status = 0;
  r02ckfs(spec, "FAT32", status);
  if (status < 0) return std::nullopt;
  if (open_unit(data_unit, slot.file, OpenSpec{.status = FileStatus::existing, .read_only = true}) !=
      io_success) {
    show(store, std::string(cannot_open) + quoted(slot.file));
    return std::nullopt;
  }
  int rows = 0;
  columns = 0;
  std::string title(256, ' ');
  i05rra5("READ 2D /NSIM=" + std::to_string(store.n_sim), data_unit, table, rows, columns, title,
          status);
  close_unit(data_unit);
  if (status < 0) {
    show(store, std::string(wrong_format) + quoted(slot.file));
    return std::nullopt;
  }
  r02t2s1(title, 1);
  slot.title = title.substr(0, title.find_last_not_of(' ') + 1);
  return rows;
}

// Stores the X column and the Y columns of a read table as the file's curves.
void store_columns(CurveStore& store, const FileSlot& slot, const RealTable& table, int rows,
                   int columns) {
  int stored = 0;
  const auto copy = [&](int column, double factor) {
    for (int k = 1; k <= rows; ++k) store.at(k, store.n_curve_columns) = factor * table.at(k, column);
  };
  store.first_column.push_back(0);
  if (slot.x_column < 1 || slot.x_column > columns) {
    show(store, std::string(x_index_out) + quoted(slot.file));
  } else if (store.n_curve_columns + 1 > max_columns) {
    show(store, std::string(columns_exceeded_x) + std::to_string(max_columns + 1));
  } else {
    store.first_column.back() = ++store.n_curve_columns;
    copy(slot.x_column, slot.x_factor);
    for (int j = 1; j <= max_columns; ++j) {
      int c = slot.y_columns[j - 1];
      if (c < 0) break;
      if (c == 0) {
        c = j + 1;
        if (c > columns) break;
      } else if (c > columns) {
        show(store, std::string(y_index_out) + quoted(slot.file));
        break;
      }
      if (store.n_curve_columns + 1 > max_columns) {
        show(store, std::string(columns_exceeded_y) + std::to_string(max_columns + 1));
        break;
      }
      ++store.n_curve_columns;
      copy(c, slot.y_factors[j - 1]);
      ++stored;
    }
  }
  store.n_columns.push_back(1 + stored);
  store.n_points.push_back(rows);
  store.file_titles.push_back(slot.title);
  store.file_names.push_back(slot.file);
}

}  // namespace

bool is_key_word(std::string_view word) {
  const auto first = word.find_first_not_of(' ');
  if (first == std::string_view::npos || word[first] != '/') return false;
  const auto second = word.find('/', first + 1);
  return second == std::string_view::npos || word.find('=') < second;
}

bool takeWord(CurveStore& store, std::string_view word) {
  const std::string name = without_end_quotes(word);
  if (is_key_word(name)) {
    apply_key(store, name, store.slots.empty() ? nullptr : &store.slots.back());
    return true;
  }
  if (is_con_file_name(name)) return take_con_file(store, name);
  if (store.n_files() == max_files) {
    show(store, files_message(files_exceeded_word));
    return false;
  }
  FileSlot slot;
  slot.file = name;
  store.slots.push_back(slot);
  return true;
}

bool takeWords(CurveStore& store, std::span<const std::string> words) {
  for (const std::string& word : words)
    if (!takeWord(store, word)) break;
  return !store.slots.empty();
}

bool loadFiles(CurveStore& store) {
  store.n_curve_columns = 0;
  store.first_column.clear();
  store.n_columns.clear();
  store.n_points.clear();
  store.file_titles.clear();
  store.file_names.clear();
  std::vector<double> buffer(std::size_t{max_rows} * max_columns);
  const RealTable table{buffer, max_rows, max_columns};
  for (std::size_t i = 0; i < store.slots.size();) {
    int columns = 0;
    const std::optional<int> rows = read_table(store, store.slots[i], table, columns);
    if (!rows) {
      store.slots.erase(store.slots.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    store_columns(store, store.slots[i], table, *rows, columns);
    ++i;
  }
  return !store.slots.empty();
}

}  // namespace pelmo::curveplot
