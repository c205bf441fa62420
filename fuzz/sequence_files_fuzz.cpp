// loopfill's residue sequence files on arbitrary bytes: the one-letter reader invseq1 and the
// PDB-style reader either give exactly the wanted number of types 1..20 (status 0), report a
// short or unreadable file (status 1) or stop with their message (a Failure).
#include "fuzz_support.hpp"
#include "residue_table.hpp"     // for read_pdb_sequence
#include "sasdata/residues.hpp"  // for invseq1
#include "sys/failure.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

void check_types(int status, int wanted, const std::vector<int>& types) {
  PELMO_FUZZ_CHECK(status == 0 || status == 1);
  if (status != 0) return;
  PELMO_FUZZ_CHECK(static_cast<int>(types.size()) == wanted);
  for (int t : types) PELMO_FUZZ_CHECK(t >= 1 && t <= 20);
}

}  // namespace

// The first byte gives the wanted count (1..64), the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const int wanted = 1 + data[0] % 64;
  const std::string path = write_scratch("residues.seq", as_text(data + 1, size - 1));
  std::vector<int> types;
  try {
    check_types(invseq1(path, wanted, types), wanted, types);
  } catch (const Failure&) {
  }
  try {
    check_types(loopfill::read_pdb_sequence(path, wanted, types), wanted, types);
  } catch (const Failure&) {
  }
  return 0;
}
