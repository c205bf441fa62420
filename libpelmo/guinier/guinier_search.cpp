// The Guinier interval search. Every interval of at least a points inside the searched range is
// fitted by a weighted straight line in (s², ln I); intervals with a negative slope, s·Rg
// inside the limits and residual signs that change often enough (or a line within a tenth of
// every point's error) are ranked by length and mean squared residual, and the best one gives
// Rg, I(0) and their deviations.
#include "guinier_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pelmo::guinfit {
namespace {

// Weight (I/σ)² of a point without a usable σ: a relative error of 4 %.
constexpr double weight_without_sigma = 625.0;
// An interval is accepted when more than this fraction of its neighbour pairs of residuals
// change sign (or touch zero): a straight line through curved data leaves long runs of one sign.
constexpr double least_sign_change_fraction = 0.23;
// Weight of the msr rank in the score; the length rank has weight 1.
constexpr double msr_rank_weight = 0.6;
// The boundary and sign-change tests read the pattern of the residual signs, which tells a
// curved stretch from a straight one only where the points scatter by about their errors. On a
// noise-free curve the residuals of any line are its smooth deviation alone and keep one sign
// over long runs however small they are, so those tests refused every interval. An interval
// whose line passes every one of its points within this fraction of the point's error
// (|r|·√w ≤ 0.1) describes the data within their errors and is accepted without them. Noise of
// the size of the errors puts a residual inside 0.1σ with a chance of 0.08; with two of the
// points' freedoms taken by the line, all of an interval of 10 or more points fall inside with
// a chance near 0.08⁸ ≈ 2·10⁻⁹, so on curves with noise the rule never acts and their results
// stay as they were. Shorter intervals (a minimum length below 10 was asked for) keep the
// tests alone.
constexpr double within_errors_fraction = 0.1;
constexpr std::size_t within_errors_least_length = 10;

std::size_t first_maximum(const std::vector<SelPoint>& points, std::size_t from) {
  std::size_t best = from;
  for (std::size_t k = from + 1; k < points.size(); ++k) {
    if (points[k].intensity > points[best].intensity) best = k;
  }
  return best;
}

// The first point after `from` whose intensity is at most `level`, or the end.
std::size_t first_at_or_below(const std::vector<SelPoint>& points, std::size_t from,
                              double level) {
  for (std::size_t k = from + 1; k < points.size(); ++k) {
    if (points[k].intensity <= level) return k;
  }
  return points.size();
}

double determinant3(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Running sums of one start position: weighted sums for the line fit and unweighted sums for
// the squared residuals, in coordinates shifted to the start point so that the centred sums
// lose no digits to cancellation.
struct LineSums {
  double w = 0, wx = 0, wy = 0, wxx = 0, wxy = 0;
  double n = 0, x = 0, y = 0, xx = 0, xy = 0, yy = 0;

  void add(double dx, double dy, double weight) {
    w += weight;
    wx += weight * dx;
    wy += weight * dy;
    wxx += weight * dx * dx;
    wxy += weight * dx * dy;
    n += 1;
    x += dx;
    y += dy;
    xx += dx * dx;
    xy += dx * dy;
    yy += dy * dy;
  }
};

// Pairs of residuals counted between two checks of the sign-change test.
constexpr std::size_t sign_block = 16;

// The count of neighbour pairs among pairs + 1 points whose residuals from y = b·x + c have a
// product ≤ 0.
std::int64_t count_sign_changes(const double* __restrict x, const double* __restrict y,
                                std::size_t pairs, double b, double c) {
  std::int64_t changes = 0;
  for (std::size_t k = 0; k < pairs; ++k) {
    const double here = y[k] - b * x[k] - c, next = y[k + 1] - b * x[k + 1] - c;
    changes += here * next <= 0 ? 1 : 0;
  }
  return changes;
}

// Whether the points first .. end−1 all lie within the fraction `within_errors_fraction` of
// their errors from y = b·x + c (shifted coordinates, weights 1/σ² of ln I); the walk stops at
// the first point outside, which on a curve with noise is almost always the first one.
bool fits_within_errors(const double* dx, const double* dy, const std::vector<LnPoint>& p,
                        std::size_t first, std::size_t end, double b, double c) {
  if (end - first < within_errors_least_length) return false;
  constexpr double limit = within_errors_fraction * within_errors_fraction;
  for (std::size_t j = first; j < end; ++j) {
    const double r = dy[j] - b * dx[j] - c;
    if (!(r * r * p[j].w <= limit)) return false;
  }
  return true;
}

// Tries every interval of at least `a` points and appends the accepted ones. Each interval
// costs O(1) through the running sums, except the count of sign changes, which walks the
// interval only for candidates that passed every other test and stops once decided.
void collect_intervals(GuinierEstimator& est, std::size_t a, double sminrg, double smaxrg) {
  const std::vector<LnPoint>& p = est.ln_points;
  const std::size_t count = p.size();
  std::vector<std::int64_t> needed(count + 1, 0);
  for (std::size_t length = 2; length <= count; ++length) {
    needed[length] = least_sign_changes(static_cast<std::int64_t>(length) - 1);
  }
  std::vector<double> dx(count), dy(count);
  for (std::size_t i = 0; i + a < count; ++i) {
    for (std::size_t j = i; j < count; ++j) {
      dx[j] = p[j].x - p[i].x;
      dy[j] = p[j].y - p[i].y;
    }
    const double root_x_first = std::sqrt(p[i].x);
    LineSums sums;
    for (std::size_t j = i; j < i + a; ++j) sums.add(dx[j], dy[j], p[j].w);
    for (std::size_t e = i + a; e < count; ++e) {
      if (e > i + a) sums.add(dx[e - 1], dy[e - 1], p[e - 1].w);
      const double mean_x = sums.wx / sums.w;
      const double mean_y = sums.wy / sums.w;
      const double sxx = sums.wxx - sums.wx * mean_x;
      const double sxy = sums.wxy - sums.wx * mean_y;
      const double b = sxy / sxx;
      if (!(b < 0)) continue;
      const double rg = std::sqrt(-3 * b);
      if (!(root_x_first * rg < sminrg) || !(std::sqrt(p[e - 1].x) * rg < smaxrg)) continue;
      const double c = mean_y - b * mean_x;  // intercept in shifted coordinates
      const auto residual = [&](std::size_t j) { return dy[j] - b * dx[j] - c; };
      int head = 0, tail = 0;
      for (std::size_t j = i; j < i + 3; ++j) head += residual(j) * residual(j + 1) <= 0;
      for (std::size_t j = e - 3; j < e; ++j) tail += residual(j) * residual(j + 1) <= 0;
      const std::size_t length = e - i;
      if (head == 0 && tail == 0) {
        if (!fits_within_errors(dx.data(), dy.data(), p, i, e, b, c)) continue;
      } else {
        const std::int64_t need = needed[length];
        // Pairs are counted in blocks of a fixed size (a short loop without exits); after each
        // block the count stops once it passed or can no longer pass. On curves of 2048 points
        // this halves the pairs visited against a walk over the whole interval.
        std::int64_t changes = 0;
        for (std::size_t j = i; j + 1 < e;) {
          const std::size_t pairs = std::min(e - 1 - j, sign_block);
          changes += count_sign_changes(dx.data() + j, dy.data() + j, pairs, b, c);
          j += pairs;
          if (changes >= need || changes + static_cast<std::int64_t>(e - 1 - j) < need) break;
        }
        if (changes < need && !fits_within_errors(dx.data(), dy.data(), p, i, e, b, c)) continue;
      }
      const double squares = sums.yy - 2 * b * sums.xy - 2 * c * sums.y + b * b * sums.xx +
                             2 * b * c * sums.x + c * c * sums.n;
      IntervalRec accepted;
      accepted.length = static_cast<std::int32_t>(length);
      accepted.msr = (squares > 0 ? squares : 0.0) / static_cast<double>(length);
      accepted.slope = b;
      accepted.intercept = p[i].y + c - b * p[i].x;
      accepted.first = i;
      accepted.end = e;
      est.intervals.push_back(accepted);
    }
  }
}

// The positions of the intervals ordered by msr, smallest first, equal msr in the order of
// acceptance. A stable radix sort on the bit patterns of the msr values (non-negative doubles
// order as their patterns do) takes linear time, which matters with tens of thousands of
// accepted intervals on long curves.
std::vector<std::uint32_t> order_by_msr(const std::vector<IntervalRec>& intervals) {
  const std::size_t count = intervals.size();
  std::vector<std::uint64_t> keys(count), spare_keys(count);
  std::vector<std::uint32_t> order(count), spare_order(count);
  for (std::size_t j = 0; j < count; ++j) {
    std::memcpy(&keys[j], &intervals[j].msr, sizeof(double));
    order[j] = static_cast<std::uint32_t>(j);
  }
  constexpr int digit_bits = 11;
  constexpr std::uint64_t digit_mask = (1u << digit_bits) - 1;
  for (int shift = 0; shift < 64; shift += digit_bits) {
    std::vector<std::size_t> start(digit_mask + 2, 0);
    for (std::uint64_t key : keys) ++start[((key >> shift) & digit_mask) + 1];
    if (start[((keys.front() >> shift) & digit_mask) + 1] == count) continue;  // one digit
    for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (std::size_t j = 0; j < count; ++j) {
      const std::size_t to = start[(keys[j] >> shift) & digit_mask]++;
      spare_keys[to] = keys[j];
      spare_order[to] = order[j];
    }
    keys.swap(spare_keys);
    order.swap(spare_order);
  }
  return order;
}

// Scores the accepted intervals by their length rank (longest first, equal lengths by smaller
// msr) plus 0.6 times their msr rank, and returns the position of the smallest score. The msr
// order serves both ranks: a counting pass by length over it yields the length order with its
// msr tie-break.
std::size_t rank_intervals(std::vector<IntervalRec>& intervals) {
  const std::size_t count = intervals.size();
  const double k = static_cast<double>(count);
  const std::vector<std::uint32_t> by_msr = order_by_msr(intervals);
  std::int32_t longest = 0;
  for (const IntervalRec& interval : intervals) longest = std::max(longest, interval.length);
  // Positions in the length order: intervals of length L start after all longer ones.
  std::vector<std::size_t> next_position(static_cast<std::size_t>(longest) + 2, 0);
  for (const IntervalRec& interval : intervals) ++next_position[longest - interval.length + 1];
  for (std::size_t l = 1; l < next_position.size(); ++l) next_position[l] += next_position[l - 1];
  for (std::size_t p = 0; p < count; ++p) {
    IntervalRec& interval = intervals[by_msr[p]];
    const std::size_t length_position = next_position[longest - interval.length]++;
    interval.score = length_position / k + msr_rank_weight * p / k;
  }
  std::size_t chosen = by_msr.front();
  for (std::size_t p = 1; p < count; ++p) {
    const std::size_t j = by_msr[p];
    if (intervals[j].score < intervals[chosen].score) chosen = j;
  }
  return chosen;
}

// Rg, I(0) and their deviations from the weighted fit of the chosen interval; the deviation of
// Rg also holds the spread of the Rg of all accepted intervals (their mean squared difference
// from Rg weighted by 1/score²), added in quadrature, so that it is a length in the unit of Rg
// and its ratio to Rg does not depend on the unit of s.
void fill_chosen_result(GuinierEstimator& est, std::size_t chosen_position) {
  const IntervalRec& chosen = est.intervals[chosen_position];
  const std::vector<LnPoint>& p = est.ln_points;
  double w = 0, wx = 0, wy = 0;
  for (std::size_t j = chosen.first; j < chosen.end; ++j) {
    w += p[j].w;
    wx += p[j].w * p[j].x;
    wy += p[j].w * p[j].y;
  }
  const double mean_x = wx / w, mean_y = wy / w;
  double sxx = 0, sxy = 0, syy = 0;
  for (std::size_t j = chosen.first; j < chosen.end; ++j) {
    const double ex = p[j].x - mean_x, ey = p[j].y - mean_y;
    sxx += p[j].w * ex * ex;
    sxy += p[j].w * ex * ey;
    syy += p[j].w * ey * ey;
  }
  const double n = chosen.length;
  const double sx = std::sqrt(sxx / (n - 1)), sy = std::sqrt(syy / (n - 1));
  const double b = sxy / sxx, c = mean_y - b * mean_x;
  const double r = sxy / ((n - 1) * sx * sy);
  // |r| may exceed 1 by rounding on exact data; the deviation is then 0, not not-a-number.
  const double sigma_b = std::sqrt(std::max(1 - r * r, 0.0) / (n - 2)) * sy / sx;
  GuinierResult& out = est.current;
  out.rg = std::sqrt(-3 * b);
  out.rg_sigma = 0.8660254037844386 * sigma_b / std::sqrt(-b);
  out.i0 = std::exp(c);
  out.i0_sigma = std::exp(c) * std::fabs(mean_x * sigma_b);
  // An interval of score 0 (first by length and by msr) would weigh infinitely and make the
  // spread 0/0; it is left out, and nothing is added when no interval remains.
  double spread = 0, weights = 0;
  for (const IntervalRec& interval : est.intervals) {
    if (interval.score == 0) continue;
    const double difference = out.rg - std::sqrt(-3 * interval.slope);
    const double weight = 1 / (interval.score * interval.score);
    spread += difference * difference * weight;
    weights += weight;
  }
  if (weights > 0) out.rg_sigma = std::sqrt(out.rg_sigma * out.rg_sigma + spread / weights);
  out.first = p[chosen.first].row;
  out.last = p[chosen.end - 1].row;
  out.interval_count = est.intervals.size();
}

}  // namespace

std::int64_t least_sign_changes(std::int64_t pairs) {
  auto passes = [pairs](std::int64_t c) {
    return static_cast<double>(c) / static_cast<double>(pairs) > least_sign_change_fraction;
  };
  std::int64_t need = static_cast<std::int64_t>(std::floor(least_sign_change_fraction * pairs));
  while (need > 0 && passes(need - 1)) --need;
  while (!passes(need)) ++need;
  return need;
}

double aggregation_curvature(const std::vector<SelPoint>& points, std::size_t begin,
                             std::size_t end) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (end <= begin || end - begin < 3) return nan;
  // The quadratic coefficient is the same for s and for t = (s − centre)/scale up to the factor
  // 1/scale², so the normal equations are built in t, which keeps the determinants well
  // conditioned without changing the sign that the check reads.
  double centre = 0;
  for (std::size_t k = begin; k < end; ++k) centre += points[k].s;
  centre /= static_cast<double>(end - begin);
  double scale = 0;
  for (std::size_t k = begin; k < end; ++k)
    scale = std::max(scale, std::fabs(points[k].s - centre));
  if (!(scale > 0)) return nan;
  double t4 = 0, t3 = 0, t2 = 0, t1 = 0, n = 0, t2y = 0, t1y = 0, y0 = 0;
  for (std::size_t k = begin; k < end; ++k) {
    const double t = (points[k].s - centre) / scale, y = std::log(points[k].intensity);
    t4 += t * t * t * t;
    t3 += t * t * t;
    t2 += t * t;
    t1 += t;
    n += 1;
    t2y += t * t * y;
    t1y += t * y;
    y0 += y;
  }
  const double normal[3][3] = {{t4, t3, t2}, {t3, t2, t1}, {t2, t1, n}};
  const double replaced[3][3] = {{t2y, t3, t2}, {t1y, t2, t1}, {y0, t1, n}};
  const double det = determinant3(normal);
  if (det == 0) return nan;
  return determinant3(replaced) / det / (scale * scale);
}

int guiniersearch(GuinierEstimator& est, std::int32_t min_interval, double sminrg, double smaxrg) {
  const std::vector<SelPoint>& points = est.points;
  // An interval longer than the curve can never be found.
  if (points.empty() || min_interval < smallest_min_interval ||
      static_cast<std::size_t>(min_interval) > points.size()) {
    return -1;
  }
  const std::size_t a = static_cast<std::size_t>(min_interval);
  const std::size_t m = points.size();
  const std::size_t top = first_maximum(points, 0);
  const double top_intensity = points[top].intensity;

  const std::size_t aggregation_end = first_at_or_below(points, top, top_intensity / 4);
  est.current.aggregated = aggregation_curvature(points, top, aggregation_end) > 0 ? 1 : 0;

  const std::size_t tenth = first_at_or_below(points, top, top_intensity / 10);
  std::size_t range_end = std::min(tenth + a, m);
  if (range_end - top < 4 * a && range_end != m) {
    const std::size_t second_top = first_maximum(points, range_end);
    range_end = first_at_or_below(points, second_top, points[second_top].intensity / 10);
  }
  range_end = std::min(range_end, top + 40 * a);
  if (range_end - top < a) return -1;
  est.current.first_searched = points[top].row;
  est.current.last_searched = points[range_end - 1].row;

  est.ln_points.clear();
  for (std::size_t k = top; k < range_end; ++k) {
    const SelPoint& point = points[k];
    const double w = point.sigma > 0
                         ? (point.intensity / point.sigma) * (point.intensity / point.sigma)
                         : weight_without_sigma;
    est.ln_points.push_back({point.s * point.s, std::log(point.intensity), w, point.row});
  }
  est.intervals.clear();
  collect_intervals(est, a, sminrg, smaxrg);
  if (est.intervals.empty()) return 0;
  fill_chosen_result(est, rank_intervals(est.intervals));
  return 0;
}

GuinierResult result(const GuinierEstimator& estimator) { return estimator.current; }

double guinier_quality(const GuinierResult& result) {
  if (result.interval_count == 0) return 0;
  const double k = static_cast<double>(result.interval_count);
  const double q = 1 - 0.5 * result.last_searched / k -
                   static_cast<double>(result.first) / result.last_searched -
                   result.rg_sigma / result.rg;
  return q < 0 ? 0 : q;
}

}  // namespace pelmo::guinfit
