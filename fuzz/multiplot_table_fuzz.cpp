// multiplot's table reader on arbitrary bytes: the data file read through i05rra5 with the
// plotter's own word routines into a table of the store's size, and the word routines on the
// file's first line. The first byte chooses the columns asked for. The reader never reads or
// writes outside the table and reports counts within its limits; the word routine delivers
// as many words as the count says, and each within the line.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "multiplot.hpp"
#include "sys/file_question.hpp"
#include "sys/units.hpp"
#include "table_words.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;
namespace mp = pelmo::multiplot;

constexpr int unit = 37;

void read_table(std::string_view text, int columns_asked) {
  static std::vector<double> values(static_cast<std::size_t>(mp::most_points) * mp::most_curves);
  const std::string path = write_scratch("table.dat", text);
  if (open_unit(unit, path, {.status = FileStatus::existing, .read_only = true}) == io_success) {
    int rows = 0, columns = columns_asked, status = 0;
    std::string header;
    i05rra5("READ 2D", unit, {values, mp::most_points, mp::most_curves}, rows, columns, header,
            status, mp::plotter_table_routines());
    close_unit(unit);
    if (status >= 0) {
      PELMO_FUZZ_CHECK(rows >= 0 && rows <= mp::most_points);
      PELMO_FUZZ_CHECK(columns >= 0 && columns <= mp::most_curves);
    }
  }
  std::remove(path.c_str());
}

void split_words(std::string_view text) {
  const std::string_view line = text.substr(0, std::min<std::size_t>(text.find('\n'), 512));
  for (std::string_view delimiters : {std::string_view(" ,;"), std::string_view("")}) {
    const int count = mp::r02wordcount(line, delimiters);
    PELMO_FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) <= line.size());
    mp::WordState state{};
    state[0] = mp::word_new_line;
    int delivered = 0, status = 0, length = 0;
    std::string word(40, ' ');
    while (mp::r02tnw2(line, delimiters, word, length, state, status)) {
      ++delivered;
      PELMO_FUZZ_CHECK(word.size() == 40 && length >= 0 && length <= 40);
      PELMO_FUZZ_CHECK(delivered <= count);
      if (status == 1) break;
    }
    PELMO_FUZZ_CHECK(delivered <= count);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const std::string_view text = as_text(data + 1, size - 1);
  read_table(text, data[0] % (mp::most_curves + 3));
  split_words(text);
  return 0;
}
