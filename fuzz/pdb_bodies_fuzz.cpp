// The model bench's PDB body loader on arbitrary bytes: whatever the file holds, the load
// ends with status 0 and at most one body, whose entries in the atom store (the trace atoms,
// then the centre entry) stay inside the store, match the atoms as loaded and are finite, and
// whose centre entry is the body's centre; a second load of the same file stores the same
// atoms after the first body's.
#include <cmath>

#include "../tests/support/recording_window_services.hpp"  // for RecordingServices
#include "fuzz_support.hpp"
#include "pdb_bodies.hpp"
#include "scene.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::modelbench;

bool finite_entry(const float* p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pelmo::fuzz::QuietConsole console;
  const std::string path = pelmo::fuzz::write_scratch("body.pdb", pelmo::fuzz::as_text(data, size));
  pelmo::test::RecordingServices services;
  Bench bench(services);
  Scene& scene = bench.scene;
  set_start_values(scene);
  clearbodies(scene);
  int status = -1;
  loadpdb(bench, path, status);
  PELMO_FUZZ_CHECK(status == 0);
  PELMO_FUZZ_CHECK(scene.nbody == 0 || scene.nbody == 1);
  if (scene.nbody == 0) return 0;
  const int last = scene.lastatom[1];
  PELMO_FUZZ_CHECK(last >= 2 && last <= atom_capacity);
  PELMO_FUZZ_CHECK(scene.ispdb[1] == 1);
  for (int e = 1; e < last; ++e) {
    PELMO_FUZZ_CHECK(finite_entry(scene.atxyz[e]));
    for (int j = 0; j < 3; ++j) PELMO_FUZZ_CHECK(scene.atxyz[e][j] == scene.atxyz0[e][j]);
  }
  PELMO_FUZZ_CHECK(finite_entry(scene.atxyz[last]));
  for (int j = 0; j < 3; ++j) PELMO_FUZZ_CHECK(scene.atxyz[last][j] == scene.bodycen[1][static_cast<std::size_t>(j)]);
  PELMO_FUZZ_CHECK(std::isfinite(scene.scenesize));
  // The same file again as body 2: the same atoms, stored after body 1's.
  if (2 * last > atom_capacity) return 0;
  loadpdb(bench, path, status);
  PELMO_FUZZ_CHECK(status == 0 && scene.nbody == 2);
  const int second = scene.lastatom[2] - last;
  PELMO_FUZZ_CHECK(second == last);
  for (int e = 1; e < second; ++e)
    for (int j = 0; j < 3; ++j) PELMO_FUZZ_CHECK(scene.atxyz0[last + e][j] == scene.atxyz0[e][j]);
  return 0;
}
