// pdis's parameter table on an arbitrary configuration file pdis.cfg in the working directory:
// every job block of the file is read in turn (at most a few), and every row is asked for its
// value without dialogue. A configured text comes back as it was read, a configured number
// reads as one or leaves the row without value, and the table keeps its forty rows.
#include <cstdlib>

#include "fuzz_support.hpp"
#include "parameter_table.hpp"
#include "sys/failure.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;
using pelmo::pdis::ParameterTable;
using pelmo::pdis::RowStatus;

constexpr int most_blocks = 6;

void ask_every_row(ParameterTable& table) {
  for (std::size_t k = 0; k < table.rows().size(); ++k) {
    const pdis::ParameterRow row = table.rows()[k];
    int invalid = 0;
    try {
      if (row.type == 'C') {
        const std::string value = table.ctable(row.keyword, invalid);
        PELMO_FUZZ_CHECK(row.status == RowStatus::configured);
        PELMO_FUZZ_CHECK(value.find_first_not_of(' ') != std::string::npos);
      } else {
        table.rtable(row.keyword, invalid);
        PELMO_FUZZ_CHECK(row.status == RowStatus::configured);
      }
    } catch (const pdis::UnattendedQuestion&) {
      // A row without configured value, or with one that is not a number, asks.
      PELMO_FUZZ_CHECK(row.status != RowStatus::configured || row.type != 'C');
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool no_other_directory = (unsetenv("PDIS"), unsetenv("PELMO"), true);
  (void)no_other_directory;
  QuietConsole console;
  std::ofstream("pdis.cfg", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  ParameterTable table;
  table.set_unattended(true);
  try {
    table.tabini("UNIXGNU");
    for (int block = 0; block < most_blocks; ++block) {
      PELMO_FUZZ_CHECK(table.rows().size() == 40);
      if (table.mode() < 1) break;
      ask_every_row(table);
      table.tabini("UNIXGNU");
    }
  } catch (const Failure&) {
    // A fatal stop of the table is a message, not a fault.
  }
  return 0;
}
