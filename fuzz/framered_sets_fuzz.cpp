// framered's readers on arbitrary bytes: the header of a data set (lines 1 and 2, the data and
// calibration entries, the trailing line, through the library's KALEP header reader), the
// data-set lines of a control file, and the record reader on the sizes the header gives, which
// must refuse a short file before it allocates.
#include <cstdio>

#include "fuzz_support.hpp"
#include "set_files.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string path = write_scratch("set", as_text(data, size));
  const auto lines = framered::read_text_lines(path);
  PELMO_FUZZ_CHECK(lines.has_value() && lines->size() <= 64);
  for (const std::string& line : *lines) {
    const framered::DataSetLine l = framered::parse_data_set_line(line);
    PELMO_FUZZ_CHECK(l.sample.size() == 10 && l.background.size() == 10 && l.result.size() == 10);
  }
  framered::SetHeader header;
  if (framered::read_set_header(path, header) == framered::HeaderRead::done) {
    PELMO_FUZZ_CHECK(header.title.size() == 80 && header.second_line.size() == 80);
    const auto records = framered::read_records(path, header.data.items[0], header.data.items[1]);
    if (records) {
      PELMO_FUZZ_CHECK(static_cast<int>(records->size()) == header.data.items[1]);
    }
  }
  std::remove(path.c_str());
  return 0;
}
