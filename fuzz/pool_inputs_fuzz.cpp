// The inputs of the conformational pool programs on arbitrary bytes, the first byte choosing
// the reader: the pool file as poolselect reads it, chainpool's sequence file, or a domain PDB
// file placed on a fixed sequence. Every stop is a message (Failure), never a crash; what is
// read stays within the limits the readers promise.
#include "fuzz_support.hpp"
#include "pool_file.hpp"         // for read_pool_file
#include "sequence_domains.hpp"  // for read_sequence, read_domain
#include "sys/failure.hpp"       // for Failure, InputEnded

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;
namespace cp = pelmo::chainpool;

void check_pool(const std::string& path) {
  const pool::Pool read = pool::read_pool_file(path);
  PELMO_FUZZ_CHECK(read.s.size() <= static_cast<std::size_t>(pool::max_pool_points));
  PELMO_FUZZ_CHECK(read.curves.size() <= static_cast<std::size_t>(pool::max_pool_curves));
  for (const auto& curve : read.curves) PELMO_FUZZ_CHECK(curve.size() == read.s.size());
}

void check_sequence(const std::string& path) {
  const cp::ChainResidues residues = cp::read_sequence(path);
  PELMO_FUZZ_CHECK(residues.count() >= 1 && residues.count() <= cp::max_residues);
  for (int code : residues.code) PELMO_FUZZ_CHECK(code >= 1 && code <= 20);
  PELMO_FUZZ_CHECK(residues.xyz.size() == 3 * residues.code.size());
}

// The domain on the sequence MKV repeated: wherever it lands, it lies on the sequence.
void check_domain(const std::string& path) {
  static const std::string sequence = write_scratch("fuzz.seq", "MKVMKVMKVMKVMKVMKVMKVMKV\n");
  cp::ChainResidues residues = cp::read_sequence(sequence);
  const cp::RigidDomain domain = cp::read_domain(path, 1, 0, residues);
  PELMO_FUZZ_CHECK(domain.atom_lines.size() <= static_cast<std::size_t>(cp::max_domain_atoms));
  PELMO_FUZZ_CHECK(domain.start >= 1 && domain.end <= residues.count());
  PELMO_FUZZ_CHECK(domain.end - domain.start + 1 == static_cast<int>(domain.ca_codes.size()));
  for (const std::string& line : domain.atom_lines) PELMO_FUZZ_CHECK(line.size() == cp::atom_line_width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const std::string path = write_scratch("pool_input", as_text(data + 1, size - 1));
  try {
    switch (data[0] % 3) {
      case 0: check_pool(path); break;
      case 1: check_sequence(path); break;
      default: check_domain(path); break;
    }
  } catch (const Failure&) {
  } catch (const InputEnded&) {
  }
  return 0;
}
