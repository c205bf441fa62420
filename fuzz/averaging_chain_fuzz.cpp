// The averaging chain's readers on arbitrary bytes, the first byte choosing: as a model file
// (modelavg's averaging into a map from a list naming it, with small tables, then mapprune's
// filter on the map written), or as a map file (the map reader, then the filter). A bad file
// stops with the programs' message (a Failure); a map read has beads within its capacity, each
// with at most five phase flags, and a centre and largest radius that are the beads'.
#include <cmath>

#include "fuzz_support.hpp"
#include "map_average.hpp"
#include "map_filter.hpp"
#include "map_reader.hpp"
#include "sys/failure.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::fuzz;
namespace ma = pelmo::mapavg;

constexpr std::size_t map_capacity = 3000;

void check_map(const std::string& path) {
  const ma::BeadMap map = ma::read_bead_map(path, map_capacity);
  PELMO_FUZZ_CHECK(!map.beads.empty() && map.beads.size() <= map_capacity);
  for (const ma::Bead& b : map.beads) PELMO_FUZZ_CHECK(b.flag_count >= 0 && b.flag_count <= 5);
  PELMO_FUZZ_CHECK(!(map.max_radius < 0));
}

void filter(const std::string& map_file) {
  ma::FilterSettings settings;
  settings.map_file = map_file;
  settings.output_file = scratch_path("mapprune.pdb");
  settings.ask_missing_radius = false;
  if (ma::mapfilter(settings)) check_map(settings.output_file);
}

void average(std::string_view model) {
  const std::string model_file = write_scratch("model.pdb", model);
  const std::string list_file = write_scratch("models.lst", model_file + "\n");
  ma::AverageSettings settings;
  settings.list_file = list_file;
  settings.map_file = scratch_path("modelavg.pdb");
  settings.atom_capacity = 3000;
  settings.knot_capacity = 8000;
  ma::mapaverage(settings);
  check_map(settings.map_file);
  filter(settings.map_file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QuietConsole console;
  const std::string_view bytes = as_text(data + 1, size - 1);
  try {
    if (data[0] % 2 == 0) {
      average(bytes);
    } else {
      const std::string map_file = write_scratch("map.pdb", bytes);
      check_map(map_file);
      filter(map_file);
    }
  } catch (const Failure&) {
    // The programs' fatal stop: its message was the answer to a bad file.
  }
  return 0;
}
