// Intensity files: a title line, then points s, I or s, I, σ after any lines that do not read
// as a point. Reading without errors estimates them (errest); the relative error of the curve
// travels with it, and a positive one makes the writer put σ out.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelmo {

// Statuses of loaint.
inline constexpr int intensity_file_done = 0;
// No name, a file that cannot be opened, holds no point or a non-finite value, or cannot be
// written.
inline constexpr int intensity_file_failed = -1;

// Reads ("READ") or writes ("WRITE") an intensity file. Reading skips the lines before the first
// point with s >= 0 and I > 0 (a data row holding NaN, an infinity or a value beyond 1e150 refuses
// the file there as anywhere, with its line and value named), stores up to capacity points (I = 0,
// or σ = 0 with three words, skipped), sorts them by s and returns the relative error sqrt(Σσ²/ΣI²)
// when every point had σ, else sqrt(|g|) with the sign of errest's g (−0.03 for its 3 % fallback).
// Writing: the title at its full length, then "(3(E14.6))" points when the relative error passed in
// is positive, else "(2(E14.6))". Status 0 or −1.
void loaint(std::string_view action, int unit, std::string_view file_name, std::string& title,
            std::span<double> s, std::span<double> intensity, std::span<double> sigma, int capacity,
            int& count, double& relative_error, int& status);

// loaint's read, with the refusal of a data row that holds a number not to compute with (NaN,
// an infinity, a value beyond 1e150: " Error: <file>: line <n>: the intensity nan is not a
// finite number") given back in `refusal` instead of printed, so that a caller can stop with it
// or ask again; the other failures print loaint's messages. refusal is empty unless so.
void load_intensity_curve(int unit, std::string_view file_name, std::string& title,
                          std::span<double> s, std::span<double> intensity,
                          std::span<double> sigma, int capacity, int& count,
                          double& relative_error, int& status, std::string& refusal);

}  // namespace pelmo
