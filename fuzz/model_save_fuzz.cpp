// The save file of atomscat and neutscat (.sav) on arbitrary bytes; the first byte chooses the
// X-ray form (four records) or the neutron form (a fifth with the contrast). A file read has
// sizes within the tables, amplitudes for every point, and writes and reads back to the same
// grids, parameters and amplitudes.
#include <cstring>

#include "fuzz_support.hpp"
#include "sasdata/atom_model_data.hpp"
#include "sasdata/multipole_tables.hpp"  // for packed_count

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;

constexpr int unit = 38;

template <class T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void round_trip(const ModelData& m, const NeutronSaveRecord* contrast) {
  const std::string written = scratch_path("written.sav");
  PELMO_FUZZ_CHECK(write_model_save_file(unit, written, m, contrast));
  ModelData back;
  NeutronSaveRecord back_contrast;
  PELMO_FUZZ_CHECK(read_model_save_file(unit, written, back, contrast ? &back_contrast : nullptr));
  PELMO_FUZZ_CHECK(back.lmax == m.lmax && back.points == m.points &&
                   back.directions == m.directions && back.atom_count == m.atom_count &&
                   back.pdb_name == m.pdb_name);
  for (int k = 0; k < m.points; ++k) PELMO_FUZZ_CHECK(same_bytes(back.s[k], m.s[k]));
  for (int k = 1; k <= m.points; ++k) {
    for (int j = 1; j <= packed_count(m.lmax); ++j) {
      PELMO_FUZZ_CHECK(same_bytes(back.a(j, k), m.a(j, k)) && same_bytes(back.b(j, k), m.b(j, k)) &&
                       same_bytes(back.c(j, k), m.c(j, k)));
    }
  }
  if (contrast) PELMO_FUZZ_CHECK(same_bytes(back_contrast.d2o_fraction, contrast->d2o_fraction));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const bool neutron = data[0] % 2 == 1;
  const std::string path = write_scratch("model.sav", as_text(data + 1, size - 1));
  ModelData m;
  NeutronSaveRecord contrast;
  if (!read_model_save_file(unit, path, m, neutron ? &contrast : nullptr)) return 0;
  PELMO_FUZZ_CHECK(m.lmax >= 0 && m.lmax <= 50 && m.points >= 2 && m.points <= 256);
  PELMO_FUZZ_CHECK(m.s.size() == static_cast<std::size_t>(m.points));
  round_trip(m, neutron ? &contrast : nullptr);
  return 0;
}
