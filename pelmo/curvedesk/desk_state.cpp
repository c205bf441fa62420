// The current data row of the desk's tools.
#include "desk_state.hpp"

#include "sys/fixed_text.hpp"  // for trimmed_text

namespace pelmo::curvedesk {

namespace {

bool names_a_file(const SlotRow& row, RowKey key) {
  const std::string& text = key == RowKey::file_name ? row.file_name : row.path;
  return row.active && !trimmed_text(text).empty();
}

}  // namespace

std::optional<int> current_data_row(const DeskState& state, RowKey key) {
  if (names_a_file(state.row(result_row), key)) return result_row;
  for (int number = 1; number < result_row; ++number)
    if (names_a_file(state.row(number), key)) return number;
  return std::nullopt;
}

}  // namespace pelmo::curvedesk
