// Curve stores for the drawing tests: files added as the loader would store them.
#pragma once

#include <string>
#include <vector>

#include "curve_store.hpp"

namespace pelmo::curveplot {

// Adds a file of the given columns (X first) to the store, with its Y power and name
// ("fileN.dat" when none is given) and the title "Title " + name.
inline void add_file(CurveStore& store, const std::vector<std::vector<double>>& columns,
                     int power = 0, const std::string& name = "") {
  FileSlot slot;
  slot.file = name.empty() ? "file" + std::to_string(store.n_files() + 1) + ".dat" : name;
  slot.y_power = power;
  store.slots.push_back(slot);
  store.first_column.push_back(store.n_curve_columns + 1);
  store.n_columns.push_back(static_cast<int>(columns.size()));
  store.n_points.push_back(static_cast<int>(columns[0].size()));
  for (const auto& column : columns) {
    ++store.n_curve_columns;
    for (std::size_t k = 0; k < column.size(); ++k)
      store.at(static_cast<int>(k) + 1, store.n_curve_columns) = column[k];
  }
  store.file_titles.push_back("Title " + slot.file);
  store.file_names.push_back(slot.file);
}

}  // namespace pelmo::curveplot
