// loadam on arbitrary bytes: a bad file stops with its message, every atom names a phase of
// its list, and a model written and read back writes the same file again.
#include "fuzz_support.hpp"
#include "sasdata/dummy_atom_model.hpp"
#include "sys/failure.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

constexpr int unit = 33;

// Returns false when loadam stops with a Failure; a failed open or a nonzero result is a failed
// check instead. Both outcomes reach close_unit, because the next call opens the same unit number
// again.
bool model_io(const char* action, const std::string& path, DummyAtomModel& m) {
  OpenSpec spec;
  spec.status = action[0] == 'W' ? FileStatus::replace : FileStatus::existing;
  PELMO_FUZZ_CHECK(open_unit(unit, path, spec) == io_success);
  bool done = true;
  try {
    // The 10000 passed here is also the upper bound of m.count in check_model, so the two change
    // together.
    PELMO_FUZZ_CHECK(loadam(action, unit, 10000, m) == 0);
  } catch (const Failure&) {
    done = false;
  }
  close_unit(unit);
  return done;
}

void check_model(const DummyAtomModel& m) {
  PELMO_FUZZ_CHECK(m.count >= 1 && m.count <= 10000);
  const auto n = static_cast<std::size_t>(m.count);
  // The sizes are checked first because the loop below indexes these arrays up to m.count.
  PELMO_FUZZ_CHECK(m.xyz.size() == 3 * n && m.core.size() == n && m.current.size() == n &&
                   m.allowed.size() == n && m.phases.size() == n);
  for (int i = 0; i < m.count; ++i) {
    PELMO_FUZZ_CHECK(m.allowed[i] >= 1 && m.allowed[i] <= 5);
    // current counts from 1: an atom with allowed 3 may hold 1, 2 or 3, never 0.
    PELMO_FUZZ_CHECK(m.current[i] >= 1 && m.current[i] <= m.allowed[i]);
    PELMO_FUZZ_CHECK(m.code(i) >= 0 && m.code(i) < static_cast<int>(phase_names.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string path = write_scratch("model.pdb", as_text(data, size));
  DummyAtomModel m;
  if (!model_io("READ", path, m)) return 0;
  check_model(m);
  if (!model_io("WRITE", scratch_path("written.pdb"), m)) return 0;  // a coordinate too wide
  const std::string written = file_bytes(scratch_path("written.pdb"));
  DummyAtomModel again;
  // Unlike the fuzzed input, a file that loadam itself wrote has to be read without a stop.
  PELMO_FUZZ_CHECK(model_io("READ", scratch_path("written.pdb"), again));
  PELMO_FUZZ_CHECK(again.count == m.count);
  PELMO_FUZZ_CHECK(model_io("WRITE", scratch_path("again.pdb"), again));
  // Comparing the two written files, not the models, tolerates digits lost in the first write.
  PELMO_FUZZ_CHECK(file_bytes(scratch_path("again.pdb")) == written);
  return 0;
}
