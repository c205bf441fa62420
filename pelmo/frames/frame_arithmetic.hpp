// framered's operations on frames of single-precision values with their statistical errors:
// normalisation by a monitor count, arithmetic with a constant and between frames with error
// propagation, spike removal, joining of neighbouring channels and sub-channel alignment.
// Channel numbers are 1-based as the program counts them; arrays are spans from index 0.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace pelmo::frames {

inline constexpr std::string_view zero_monitor_warning = " NORINT : Warning: zero monitor count";
inline constexpr std::string_view expansion_too_large = "Expansion factor too large";
// The most spike positions badpnt lists, and the largest expanded frame of shisp.
inline constexpr std::size_t badpnt_list_limit = 256;
inline constexpr std::size_t shisp_work_limit = 4096;
// badpnt's result when more than a quarter of the channels were spikes.
inline constexpr int badpnt_failed = -1;

// Normalises v by the monitor m (m <= 0: no normalisation) with counting errors combined with
// the relative error r; values not above 0 become 1 first; m == 0 writes the warning.
void norint(float monitor, std::span<float> v, std::span<float> e, float relative_error);

// out := a op c channel by channel with propagated errors; op is '+', '-', '*' or '/' (any
// other character copies a). Division by c == 0 leaves out and eout untouched.
void arfone(std::span<const float> a, std::span<const float> ea, char op, float c, float ec,
            std::span<float> out, std::span<float> eout);
// out := a op b channel by channel with propagated errors (out may be a); a channel with
// a == 0 or b == 0 divides to 0 with a's error.
void arftwo(std::span<const float> a, std::span<const float> ea, char op,
            std::span<const float> b, std::span<const float> eb, std::span<float> out,
            std::span<float> eout);

// Replaces isolated spikes in channels first+1 .. last-1 (more than t errors off the left
// neighbour, while the neighbours agree within t errors) by the mean of the neighbours; lists
// the channels (at most 256) on the terminal. Returns the count, or -1 when it exceeds a
// quarter of the channels (the corrections stay).
int badpnt(int first, int last, std::span<float> v, std::span<float> e, float threshold);

// Sub-channel alignment of frame q to reference p over the overlap channels, the frame
// expanded k times by linear interpolation and shifted by -a .. a sub-channels; aligned gets
// the shifted frame and errors their shifted expansion; shift is in channels. Only channels
// whose shifted expanded index lies inside the expanded frame are compared and moved.
void shisp(std::span<const float> p, std::span<const float> q, std::span<float> aligned,
           std::span<float> errors, float& shift, int first_overlap, int last_overlap,
           int expansion, int radius);

// framered's single-precision versions of routines whose library namesakes behave differently.
namespace single {

// Joins groups of k points into their means (errors sqrt(Σe²)/k); m = (n - 1) div k groups,
// so the last full group of an n divisible by k is dropped. The outputs may be the inputs.
void joipts(std::span<const float> x, std::span<const float> y, std::span<const float> ey,
            int k, int& m, std::span<float> xo, std::span<float> yo, std::span<float> eyo);
// Smallest and largest of x(first..last) (1-based) and their first positions.
void minmax(std::span<const float> x, int first, int last, int& index_min, int& index_max,
            float& smallest, float& largest);

}  // namespace single

}  // namespace pelmo::frames
