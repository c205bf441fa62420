// What the model bench reads back from the amplitude tools, on arbitrary bytes: the fit file
// as a table (never more than 2300 rows or 20 columns, every column as long as s, and limits
// that are ordered), the result texts of a status line (30 characters each) and the refined
// angles and shift of a fit file's first line and a shift text.
#include <string>

#include "fuzz_support.hpp"
#include "two_body_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmo::modelbench;
  const std::string text(reinterpret_cast<const char*>(data), size);
  FitTable table = read_fit_table(text);
  PELMO_FUZZ_CHECK(table.s.size() <= static_cast<std::size_t>(fit_rows));
  PELMO_FUZZ_CHECK(table.columns.size() <= static_cast<std::size_t>(fit_columns));
  for (const auto& column : table.columns) PELMO_FUZZ_CHECK(column.size() == table.s.size());
  if (table.complete) {
    log_intensities(table);
    const FitLimits l = fit_limits(table);
    PELMO_FUZZ_CHECK(!(l.x_min > l.x_max) && !(l.y_min > l.y_max));
  }
  const std::string line = text.substr(0, text.find('\n'));
  for (int from : {2, 3}) {
    const ResultTexts t = cut_result_texts(line, from);
    PELMO_FUZZ_CHECK(t.angles.size() == 30 && t.shift.size() == 30 && t.chi.size() == 30);
  }
  for (int mode = 1; mode <= 3; ++mode) {
    refined_angles(line, mode);
    refined_shift(line, mode);
  }
  return 0;
}
