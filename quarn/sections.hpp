// Function sections: the objective tabulated along a coordinate axis, the direction vector or a
// Hessian eigenvector through the current point, each written to "<name>.sec" and shown with
// the curve plotter; e4sct1 serves the SECTION command (its command form and the explorer with
// its local menu), e4sct2 computes and writes one section.
#pragma once

#include <array>
#include <span>
#include <string>

#include "quarn/data_set.hpp"

namespace pelmo::quarn {

class Objective;

// Room of the section buffers.
inline constexpr int most_section_points = 4096;

// Statuses of e4sct2 and e4sct1.
inline constexpr int section_done = 0;
inline constexpr int section_bad_arguments = 1;
inline constexpr int section_failed_automatic = 10;
inline constexpr int section_zero_width = -1;
inline constexpr int section_too_narrow = -2;
inline constexpr int section_open_failed = -3;

// What the section tool keeps between SECTION commands.
struct SectionState {
  std::array<double, most_section_points> t{}, f{};
  Vector direction{};
  double width = 0, step = 0;
  int points = 0;
  std::string name, title;
};

// One section of `points` points (clamped to 3..4096) of width w along d through x: the file
// "<name>.sec" and the plotter; status 0, -1 width 0, -2 width too small, -3 no file.
void e4sct2(Objective& objective, SectionState& state, double& F, std::span<double> x,
            std::span<const double> d, int n, double w, int& points, std::string_view name,
            std::string_view title, int& status);

// The SECTION command's worker on the command's words (word 1 the command): the command form
// (variable, width, points, frame) or, with word 2 beginning with EXP, the explorer; F and x
// are the current point (the explorer's Move changes them). Status 0, 1 bad arguments, 10 a
// failure in automatic mode.
void e4sct1(Objective& objective, SectionState& state, double& F, std::span<double> x, int n,
            std::span<std::string> words, int& status);

}  // namespace pelmo::quarn
