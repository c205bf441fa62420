// The reader of occupancy maps (modelavg.pdb and its likes): bead records with coordinates,
// occupancy, temperature factor, contact digit, phase and phase flags in fixed columns, and the
// bead radius from a " DAM packing radius" or " Atomic radius, dense packing" caption line.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace pelmo::mapavg {

struct Bead {
  std::array<double, 3> xyz{};
  double occupancy = 0, temperature = 0;
  int contact = 0, phase = 0, flag_count = 0;
  std::array<int, 5> flags{};
};

struct BeadMap {
  std::vector<Bead> beads;
  std::optional<double> radius;  // Å
  std::array<double, 3> centre{};
  double max_radius = 0;          // largest distance of a bead from the centre
};

// Reads a map of at most capacity beads; a missing file (its name shown in a field of
// name_field characters), a map without beads and a record that does not convert are fatal
// stops with their messages.
BeadMap read_bead_map(const std::string& path, std::size_t capacity, std::size_t name_field = 50);

// The bead record of the map files: serial from 1, residue serial / 10 + 1, the fields given.
std::string bead_record(int serial, const Bead& bead);

}  // namespace pelmo::mapavg
