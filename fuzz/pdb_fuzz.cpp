// loapdb and center on arbitrary bytes: a bad file stops with the suite's message (a Failure),
// the arrays hold exactly the counted atoms, and a model written and read back writes the
// same records again.
#include <cmath>

#include "fuzz_support.hpp"
#include "sasdata/pdb_io.hpp"
#include "sys/failure.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

constexpr int unit = 32;

PdbFields all_fields() {
  PdbFields fields;
  fields.centre = fields.coordinates = fields.labels = fields.occupancy = fields.b_factor = true;
  return fields;
}

bool read_model(const std::string& path, int capacity, AtomList& atoms) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  PELMO_FUZZ_CHECK(open_unit(unit, path, spec) == io_success);
  bool read = true;
  try {
    const int status = loapdb("READ", unit, capacity, "", all_fields(), atoms);
    PELMO_FUZZ_CHECK(status == pdb_complete || status == pdb_truncated);
    const auto n = static_cast<std::size_t>(atoms.count);
    PELMO_FUZZ_CHECK(atoms.count >= 1 && (capacity < 0 || atoms.count <= capacity));
    PELMO_FUZZ_CHECK(atoms.xyz.size() == 3 * n && atoms.labels.size() == n &&
                     atoms.occupancy.size() == n && atoms.b_factor.size() == n);
  } catch (const Failure&) {
    read = false;
  }
  close_unit(unit);
  return read;
}

// Writes the model; false when a value does not fit its field (the write stops then).
bool write_model(const std::string& path, AtomList& atoms) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  PELMO_FUZZ_CHECK(open_unit(unit, path, spec) == io_success);
  bool written = true;
  try {
    loapdb("WRITE", unit, -1, "", all_fields(), atoms);
  } catch (const Failure&) {
    written = false;
  }
  close_unit(unit);
  return written;
}

void centre_of(const std::string& path) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  PELMO_FUZZ_CHECK(open_unit(unit, path, spec) == io_success);
  try {
    const PdbCentre c = center(unit, console_output_unit, false);
    PELMO_FUZZ_CHECK(c.count >= 1 && c.extent >= 0);
  } catch (const Failure&) {
  }
  close_unit(unit);
}

// The same records many times over, in a file of more than `bytes`: it holds the atoms of the
// small file as often, or stops as the small file does.
void compare_with_many_copies(std::string_view text, bool small_read, const AtomList& small,
                              std::size_t bytes) {
  std::string copy(text);
  if (copy.empty() || copy.back() != '\n') copy += '\n';
  const std::size_t copies = bytes / copy.size() + 1;
  std::string large;
  large.reserve(copies * copy.size());
  for (std::size_t k = 0; k < copies; ++k) large += copy;
  const std::string path = write_scratch("copies.pdb", large);
  AtomList atoms;
  const bool read = read_model(path, -1, atoms);
  PELMO_FUZZ_CHECK(read == small_read);
  if (!read) return;
  PELMO_FUZZ_CHECK(static_cast<std::size_t>(atoms.count) == copies * static_cast<std::size_t>(small.count));
  PELMO_FUZZ_CHECK(atoms.checksum == static_cast<long long>(copies) * small.checksum);
  for (std::size_t k = 0; k < atoms.xyz.size(); ++k) {
    const double a = atoms.xyz[k], b = small.xyz[k % small.xyz.size()];
    PELMO_FUZZ_CHECK(a == b || (std::isnan(a) && std::isnan(b)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietConsole console;
  const std::string path = write_scratch("model.pdb", as_text(data, size));
  AtomList atoms;
  read_model(path, 3, atoms);
  const bool whole = read_model(path, -1, atoms);
  // Read as one block (64 KB), or split between two threads (600 KB): only inputs of a
  // multiple of 256 bytes, since the threads share the coverage counters and such a read takes
  // a hundred times as long.
  const std::size_t copies_bytes = size % 256 == 0 ? std::size_t{600} << 10 : std::size_t{1} << 16;
  compare_with_many_copies(as_text(data, size), whole, atoms, copies_bytes);
  if (whole && write_model(scratch_path("written.pdb"), atoms)) {
    const std::string written = file_bytes(scratch_path("written.pdb"));
    AtomList again;
    PELMO_FUZZ_CHECK(read_model(scratch_path("written.pdb"), -1, again));
    PELMO_FUZZ_CHECK(again.count == atoms.count);
    PELMO_FUZZ_CHECK(write_model(scratch_path("again.pdb"), again));
    PELMO_FUZZ_CHECK(file_bytes(scratch_path("again.pdb")) == written);
  }
  centre_of(path);
  return 0;
}
