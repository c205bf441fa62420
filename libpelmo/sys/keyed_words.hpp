// Finding a keyword among the words of a line (r02wordn, by its place and its ordinal count),
// and the reader of one-dimensional detector files of the alternative layout whose first line
// holds the acquisition parameters with the label "Bo" (i05rsve, and i05rod2 with the control-file
// plotter's messages).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelmo {

// Statuses of r02wordn.
inline constexpr int wordn_found = 0;
inline constexpr int wordn_absent = -1;
inline constexpr int wordn_empty_key = -2;
inline constexpr int wordn_empty_text = -3;
inline constexpr int wordn_key_too_long = -4;

// Position (1-based) of the first character of the first word of the text that equals the
// key under the case mode (1: without regard to case), 0 when none; count is that word's
// ordinal number among the words (0 when not found). Delimiters: blank when empty.
int r02wordn(std::string_view key, std::string_view text, std::string_view delimiters,
             int case_mode, int& count, int& status);

// Reads an alternative-layout detector file from its start on an open unit: the parameter
// line, a comment line and the channel intensities; fills s (4π sin(θ)/λ in 1/Å, or 2θ in
// degrees when the mode begins with "d" or "D") and intensity with n points (at most nmax),
// the title (fixed text) and status 0, or -1 after its message.
void i05rsve(int unit, std::string_view mode, std::span<double> s, std::span<double> intensity,
             int nmax, int& n, std::string& title, int& status);
// As i05rsve, with the messages of the control-file plotter's table reader: one for a header
// that does not read, one for intensities that do not ("Check # of points & channels.").
void i05rod2(int unit, std::string_view mode, std::span<double> s, std::span<double> intensity,
             int nmax, int& n, std::string& title, int& status);

// The scattering angle 2θ in radians of a channel offset x (channels from the beam) for a
// channel width and a sample-to-detector distance in the same length unit.
double channel_scattering_angle(double channel_offset, double channel_width, double distance);

}  // namespace pelmo
