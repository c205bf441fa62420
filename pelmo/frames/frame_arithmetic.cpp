// Frame arithmetic as framered does it, in single precision: the formulas are those of the
// first-order propagation of independent errors (σ² of a ± b is σa² + σb², the relative σ² of
// a·b and a/b the sum of the relative σ²).
#include "frame_arithmetic.hpp"

#include <cassert>
#include <cmath>
#include <limits>
#include <vector>

#include "sys/format.hpp"  // for write_list_directed
#include "sys/units.hpp"   // for write_line

namespace pelmo::frames {

namespace {

// Turns a 1-based channel into a span index. Channel 0 would wrap to a huge index, so callers
// clamp their ranges to start at 1 first.
std::size_t at(int channel) { return static_cast<std::size_t>(channel - 1); }

// Linear interpolation of the frame between its channels, k sub-channels each: element
// (i - 1) k + j - 1 holds ((k - j + 1) q(i) + (j - 1) q(i+1)) / k.
std::vector<float> expanded(std::span<const float> q, int k) {
  std::vector<float> w;
  // A single channel has no neighbour to interpolate towards; with the empty result, shifted_index
  // gives 0 for every channel.
  if (q.size() < 2) return w;
  w.reserve((q.size() - 1) * static_cast<std::size_t>(k));
  for (std::size_t i = 0; i + 1 < q.size(); ++i) {
    for (int j = 1; j <= k; ++j) {
      // Each channel contributes itself and the k - 1 steps towards the next, so the last channel
      // is not in the result: {10, 20} with k = 2 gives 10, 15.
      w.push_back((static_cast<float>(k - j + 1) * q[i] + static_cast<float>(j - 1) * q[i + 1]) /
                  static_cast<float>(k));
    }
  }
  return w;
}

// The expanded index (from 1) channel c takes at the shift m, or 0 outside the expansion.
long shifted_index(int c, int k, int m, std::size_t expanded_size) {
  // A positive m takes the value from lower channels. With k = 4, channel 3 has index 9 at m = 0
  // and index 7 at m = 2, halfway between channels 2 and 3.
  const long index = static_cast<long>(c - 1) * k + 1 - m;
  return index >= 1 && static_cast<std::size_t>(index) <= expanded_size ? index : 0;
}

}  // namespace

void norint(float monitor, std::span<float> v, std::span<float> e, float r) {
  assert(e.size() >= v.size());
  if (monitor == 0.0f) write_line(console_output_unit, zero_monitor_warning);
  // This comes before both branches because the normalised error divides by v; values without a
  // monitor are raised to 1 as well.
  for (float& x : v) {
    if (x <= 0.0f) x = 1.0f;
  }
  if (monitor <= 0.0f) {
    // Counting variance v plus (r v)²: v = 100 and r = 0.1 give sqrt(200), about 14.1.
    for (std::size_t i = 0; i < v.size(); ++i) e[i] = std::sqrt(v[i] * (r * r * v[i] + 1.0f));
    return;
  }
  const float q = 1.0f / monitor;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // Needs the raw count, so it must run before v is scaled: the relative variance is 1/v +
    // 1/monitor. The r term below is then taken from the scaled v.
    e[i] = q * v[i] * std::sqrt(1.0f / v[i] + q);
    v[i] = q * v[i];
    e[i] = std::sqrt((r * v[i]) * (r * v[i]) + e[i] * e[i]);
  }
}

void arfone(std::span<const float> a, std::span<const float> ea, char op, float c, float ec,
            std::span<float> out, std::span<float> eout) {
  const std::size_t n = a.size();
  assert(ea.size() >= n && out.size() >= n && eout.size() >= n);
  if (op == '/' && c == 0.0f) return;
  // The relative variance of c is the same for every channel; it is formed only for division,
  // since c may be 0 for the other operators.
  const float g = op == '/' ? (ec / c) * (ec / c) : 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    // Local copies keep the inputs intact when out and eout are the same arrays as a and ea.
    const float ai = a[i], ei = ea[i];
    switch (op) {
      case '+':
      case '-':
        out[i] = op == '+' ? ai + c : ai - c;
        eout[i] = std::sqrt(ei * ei + ec * ec);
        break;
      case '*':
        eout[i] = std::sqrt((ai * ec) * (ai * ec) + (ei * c) * (ei * c));
        out[i] = ai * c;
        break;
      case '/':
        // A zero value has no relative error, so ei / ai must not be formed; the error is passed
        // on without dividing it by c.
        if (ai == 0.0f) {
          out[i] = 0.0f;
          eout[i] = ei;
        } else {
          out[i] = ai / c;
          // Uses the quotient just stored: 10 ± 1 over 2 ± 0.2 gives 5 with error sqrt(0.01 +
          // 0.01) · 5, about 0.71.
          eout[i] = std::sqrt((ei / ai) * (ei / ai) + g) * std::fabs(out[i]);
        }
        break;
      default:
        out[i] = ai;
        eout[i] = ei;
    }
  }
}

void arftwo(std::span<const float> a, std::span<const float> ea, char op,
            std::span<const float> b, std::span<const float> eb, std::span<float> out,
            std::span<float> eout) {
  const std::size_t n = a.size();
  assert(ea.size() >= n && b.size() >= n && eb.size() >= n && out.size() >= n &&
         eout.size() >= n);
  for (std::size_t i = 0; i < n; ++i) {
    const float ai = a[i], ei = ea[i], bi = b[i], fi = eb[i];
    switch (op) {
      case '+':
      case '-':
        out[i] = op == '+' ? ai + bi : ai - bi;
        eout[i] = std::sqrt(fi * fi + ei * ei);
        break;
      case '*':
        eout[i] = std::sqrt((fi * ai) * (fi * ai) + (ei * bi) * (ei * bi));
        out[i] = ai * bi;
        break;
      case '/':
        if (ai == 0.0f || bi == 0.0f) {
          out[i] = 0.0f;
          eout[i] = ei;
        } else {
          out[i] = ai / bi;
          eout[i] = std::sqrt((fi / bi) * (fi / bi) + (ei / ai) * (ei / ai)) * std::fabs(out[i]);
        }
        break;
      default:
        out[i] = ai;
        eout[i] = ei;
    }
  }
}

// Works in place from left to right, so a channel already replaced serves as the left neighbour in
// the next channel's test.
int badpnt(int first, int last, std::span<float> v, std::span<float> e, float t) {
  const int n = static_cast<int>(v.size());
  assert(e.size() >= v.size());
  // With the range clamped to 1..n, the loop's i - 1 and i + 1 always stay inside the frame.
  if (first < 1) first = 1;
  if (last > n) last = n;
  int count = 0;
  std::vector<FormatValue> listed;
  for (int i = first + 1; i <= last - 1; ++i) {
    const float d1 = v[at(i - 1)] - v[at(i)];
    const float s1 = std::sqrt(e[at(i)] * e[at(i)] + e[at(i - 1)] * e[at(i - 1)]);
    // The negated comparisons here and below also skip a channel when a NaN makes the test
    // undecidable.
    if (!(std::fabs(d1) > t * s1)) continue;
    const float d2 = v[at(i - 1)] - v[at(i + 1)];
    const float s2 = std::sqrt(e[at(i + 1)] * e[at(i + 1)] + e[at(i - 1)] * e[at(i - 1)]);
    // The comparison is strict, so neighbours whose errors are both zero never count as agreeing,
    // even when they are equal.
    if (!(std::fabs(d2) < t * s2)) continue;
    ++count;
    // For values 10, 100, 12 with errors 3, 10, 3 and t = 3, the jump of 90 exceeds 31.3 and the
    // neighbours' 2 is below 12.7, so the middle becomes 11 ± 3.
    v[at(i)] = (v[at(i - 1)] + v[at(i + 1)]) / 2.0f;
    e[at(i)] = (e[at(i - 1)] + e[at(i + 1)]) / 2.0f;
    // The list holds at most 256 channels; more spikes than that are more than a quarter of
    // any frame, which fails below without a list.
    if (listed.size() < badpnt_list_limit) listed.emplace_back(i);
  }
  // Integer division: with n = 10 the limit is 2, so a third spike already fails.
  if (count > n / 4) return badpnt_failed;
  if (count > 0) write_list_directed(console_output_unit, listed);
  return count;
}

void shisp(std::span<const float> p, std::span<const float> q, std::span<float> aligned,
           std::span<float> errors, float& shift, int first_overlap, int last_overlap,
           int k, int a) {
  const int n = static_cast<int>(q.size());
  // k is tested first because a negative one would wrap in the cast. On this return aligned,
  // errors and shift keep the caller's values.
  if (k < 1 || static_cast<std::size_t>(n) * static_cast<std::size_t>(k) > shisp_work_limit) {
    write_line(console_output_unit, expansion_too_large);
    return;
  }
  assert(p.size() >= q.size() && aligned.size() >= q.size() && errors.size() >= q.size());
  first_overlap = std::max(first_overlap, 1);
  last_overlap = std::min(last_overlap, n);
  const std::vector<float> w = expanded(q, k);
  std::vector<float> d;
  for (int m = -a; m <= a; ++m) {
    float sum = 0.0f;
    int used = 0;
    for (int c = first_overlap; c <= last_overlap; ++c) {
      const long index = shifted_index(c, k, m, w.size());
      if (index == 0) continue;
      const float diff = p[at(c)] - w[static_cast<std::size_t>(index - 1)];
      sum += diff * diff;
      ++used;
    }
    // The mean per compared channel makes shifts with different overlaps comparable; a shift with
    // nothing to compare gets the largest float so that it does not win over a real match.
    d.push_back(used > 0 ? sum / static_cast<float>(used) : std::numeric_limits<float>::max());
  }
  if (d.empty()) return;
  int lowest = 1, highest = 1;
  float smallest = 0, largest = 0;
  single::minmax(d, 1, static_cast<int>(d.size()), lowest, highest, smallest, largest);
  // Position 1 of d belongs to m = -a: with a = 3, position 5 means m0 = 1, a shift of 0.25
  // channels at k = 4. Equal minima resolve to the lowest m.
  const int m0 = lowest - 1 - a;
  shift = static_cast<float>(m0) / static_cast<float>(k);
  const int start =
      m0 >= 0 ? 1 : static_cast<int>(1.0f - static_cast<float>(m0) / static_cast<float>(k));
  // The errors are expanded into their own array before the loop overwrites them; they are
  // interpolated linearly like the values, not combined in quadrature.
  const std::vector<float> we = expanded(std::vector<float>(errors.begin(), errors.begin() + n), k);
  for (int c = std::max(start, 1); c <= n; ++c) {
    const long index = shifted_index(c, k, m0, w.size());
    // Channels without a source keep whatever aligned and errors held on entry.
    if (index == 0) continue;
    aligned[at(c)] = w[static_cast<std::size_t>(index - 1)];
    errors[at(c)] = we[static_cast<std::size_t>(index - 1)];
  }
}

namespace single {

void joipts(std::span<const float> x, std::span<const float> y, std::span<const float> ey,
            int k, int& m, std::span<float> xo, std::span<float> yo, std::span<float> eyo) {
  const int n = static_cast<int>(x.size());
  // A k below 1 or an empty input gives no groups. Ten points with k = 3 make 3 groups, nine
  // points only 2.
  m = k >= 1 && n >= 1 ? (n - 1) / k : 0;
  for (int j = 0; j < m; ++j) {
    float sx = 0, sy = 0, se = 0;
    for (int i = j * k; i < (j + 1) * k; ++i) {
      const auto u = static_cast<std::size_t>(i);
      sx += x[u];
      sy += y[u];
      se += ey[u] * ey[u];
    }
    const auto u = static_cast<std::size_t>(j);
    // Group j is summed completely before index j is written, and later groups read only higher
    // indices, which is what allows joining in place.
    xo[u] = sx / static_cast<float>(k);
    yo[u] = sy / static_cast<float>(k);
    eyo[u] = std::sqrt(se) / static_cast<float>(k);
  }
}

void minmax(std::span<const float> x, int first, int last, int& index_min, int& index_max,
            float& smallest, float& largest) {
  assert(first >= 1 && static_cast<std::size_t>(last) <= x.size());
  index_min = index_max = first;
  smallest = largest = x[at(first)];
  for (int i = first + 1; i <= last; ++i) {
    // Strict comparisons keep the first position among equal values; shisp relies on this order
    // when several shifts fit equally well.
    if (x[at(i)] < smallest) {
      smallest = x[at(i)];
      index_min = i;
    }
    if (x[at(i)] > largest) {
      largest = x[at(i)];
      index_max = i;
    }
  }
}

}  // namespace single

}  // namespace pelmo::frames
