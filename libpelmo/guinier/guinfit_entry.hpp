// The array entry of the Guinier search, as the automatic distance-distribution programs call
// it: the curve as arrays in, Rg, its deviation, I(0), the chosen interval, the quality and
// two flags out. This is the suite's Guinier library function `guinfit`: libpelmo holds it for
// the automatic distance-distribution programs, and the guinfit program compiles it in too.
#pragma once

#include <cstdint>

namespace pelmo::guinfit {

// Status of the entry: an interval was found, or not (Rg is then 0).
inline constexpr std::int32_t guinfit_found = 0;
inline constexpr std::int32_t guinfit_not_found = -1;
// Values of the two one-byte flags.
inline constexpr char guinfit_flag_yes = 'Y';
inline constexpr char guinfit_flag_no = 'N';

// Runs the Guinier search with the default settings (intervals of at least 10 points,
// s_min·Rg < 1.0, s_max·Rg < 1.304999) on the points of the arrays with s > 0 and I > 0; s in
// 1/Å gives Rg in Å. first and last count positions in the arrays from 1; quality is a
// fraction; `aggregated` is 'Y' when ln I is convex near the maximum, `found` 'Y' when an
// interval was found. On failure Rg, σRg, I(0) and the quality are 0 (so that the callers'
// test Rg ≤ 0 holds), first 0 and last −1. sigma may be null (every weight is then that of a
// 4 % error); either flag pointer may be null. Returns guinfit_found or guinfit_not_found.
std::int32_t guinfit(std::int32_t n, const double* s, const double* intensity, const double* sigma,
                     double* rg, double* rg_sigma, double* i0, std::int32_t* first,
                     std::int32_t* last, double* quality, char* aggregated, char* found);

}  // namespace pelmo::guinfit
