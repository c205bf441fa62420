// Bead drawing of the window back end: a shaded disk, lit from the upper left and the front,
// for each bead of a dummy-atom or dummy-residue model. The disk pattern is computed on the
// first call of the run; each call only colours it and sets its pixels.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "sys/window_services.hpp"  // for ColouredPixel

namespace pelmo {

// Most pixels of the disk pattern; bigger disks lose their bottom rows.
inline constexpr std::size_t most_bead_pixels = 899;
// Colour step of every scheme.
inline constexpr int bead_colour_step = 6;

// One pixel of the pattern: offset from the centre (x right, y down) and shade 0 to 25.
struct BeadPixel {
  int dx = 0;
  int dy = 0;
  int shade = 0;
};

// The pattern of a disk of radius b pixels (b below 2 counts as 2), rows from the top.
std::vector<BeadPixel> bead_pattern(int radius_pixels);
// The colour 0xRRGGBB of a shade in a scheme 1 to 9; nothing for another scheme.
std::optional<unsigned> bead_colour(int scheme, int shade);


}  // namespace pelmo
