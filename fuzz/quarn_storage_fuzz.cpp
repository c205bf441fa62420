// The optimisation package's storage-file reader (RECOVER's) on arbitrary bytes, whole and short
// data sets: the dimension stays in 1..128 with a status vector that agrees with it, or the
// read fails; nothing is stored past an item's room (the sanitizers watch the data set).
#include "fuzz_support.hpp"
#include "quarn/storage_commands.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;
using namespace pelmo::quarn;

constexpr int unit = 38;

void check(const DataSet& d, StorageRead read) {
  if (read != StorageRead::read) return;
  PELMO_FUZZ_CHECK(d.nVar() >= 1 && d.nVar() <= max_variables);
  PELMO_FUZZ_CHECK(d.stat(st::free_variables) >= 0 && d.stat(st::free_variables) <= d.nVar());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string path = write_scratch("storage.sav", as_text(data, size));
  for (const bool short_form : {false, true}) {
    OpenSpec existing;
    existing.status = FileStatus::existing;
    PELMO_FUZZ_CHECK(open_unit(unit, path, existing) == io_success);
    DataSet d;
    start_state(d);
    if (short_form) set_variable_count(d, 2);
    const StorageRead read = read_data_set(d, unit, "RUN17", short_form);
    check(d, read);
    close_unit(unit);
  }
  std::remove(path.c_str());
  return 0;
}
