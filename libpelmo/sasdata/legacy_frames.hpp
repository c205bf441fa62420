// The legacy KALEP detector format: a text header file that names a binary file of frames of
// 4-byte little-endian reals, and optionally a file of per-frame normalisation factors and a
// binary file of error frames. kalread returns a channel range of one frame.
#pragma once

#include <span>
#include <string>

namespace pelmo {

// The most channels of a frame.
inline constexpr int kalep_max_channels = 1024;

// Statuses of kalread: the frame was read (positive values are warnings after which the
// frame is usable), or it was refused.
inline constexpr int kalread_done = 0;
inline constexpr int kalread_without_normalisation = 1;  // no normalisation file named
inline constexpr int kalread_normalisation_missing = 2;  // named, but without this frame's value
inline constexpr int kalread_bad_frame = -1;             // a frame number below 1
inline constexpr int kalread_too_many_channels = -2;     // more than 1024 channels per frame
inline constexpr int kalread_bad_channels = -3;          // N1..N2 not inside 1..NCHAN

// Reads channels n1..n2 of one frame into I(1..n2 − n1 + 1) and its errors into σ (0 when
// none are found). With at most two frames and no error file, record 1 is I and record 2 σ;
// the frame number then becomes 0 and the normalisation factor 1.0. Otherwise the frame after
// `frame` (the last one read, 0 at the start; the last frame is repeated) is read, asked for
// with it as the default when frame_count >= 0 on entry; frame_count becomes the number of
// frames; the normalisation factor is the frame's value in the normalisation file, 1.0 with a
// positive status when there is none. Unreadable header or data files are asked for again on
// standard input; a blank answer stops the program.
int kalread(int unit, std::string& header_name, int n1, int n2, std::span<double> intensity,
            std::span<double> sigma, std::string& title, int& frame, int& frame_count,
            double& normalisation);

}  // namespace pelmo
