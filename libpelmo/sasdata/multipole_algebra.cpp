// Rotation of multipole amplitudes by Wigner d functions (negative m folded onto m > 0 through
// A(l, −m) = (−1)^(l+m)·conj A(l, m)), the d matrices of all orders from one recurrence in
// half-integer steps; and translation along Z by the addition theorem:
// A′(l, m) = Σ_l′ Σ_l″ (−1)^m √((2l+1)(2l′+1)) (l l′ l″; 0 0 0)(l l′ l″; −m m 0) ·
// (2l″ + 1) i^l″ j_l″(sR) · A(l′, m), with l″ cut at 28; the 3j products are kept with the list
// and only the Bessel factors follow a new distance.
#include "sasdata/multipole_algebra.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sasdata/spherical_bessel.hpp"  // for spherical_bessel_orders
#include "sasdata/wigner.hpp"            // for wig3j, wig3j0
#include "sys/failure.hpp"               // for fail
#include "sys/format.hpp"                // for write_formatted
#include "sys/units.hpp"                 // for console_output_unit

namespace pelmo {

namespace {

// Complex product written out: the library's complex multiply also guards infinities and
// NaNs through a slow call, which this inner arithmetic never needs.
inline Complex times(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Wigner d matrices of one angle, order by order, by coupling one spin ½ at a time (Risbo's
// recurrence, T. Risbo, J. Geodesy 70, 383, 1996). With p = cos(β/2), q = sin(β/2) and the
// matrix of d^j_(m′ m)(β) = ⟨j m′| exp(−iβJ_y) |j m⟩ indexed by b = j + m′ (row) and
// a = j + m (column), n = 2j, the state |j m⟩ is √(a/n)·|½ ½⟩|j−½ m−½⟩ + √((n−a)/n)·|½ −½⟩|j−½ m+½⟩,
// so that
//   n·D_n(b, a) = √(b a)·p·D(b−1, a−1) − √(b (n−a))·q·D(b−1, a)
//               + √((n−b) a)·q·D(b, a−1) + √((n−b)(n−a))·p·D(b, a)
// from the matrix D of order j − ½. The four weights over n have unit length, so rounding
// grows only slowly with the order (unlike Wigner's alternating factorial sum).
class WignerMatrices {
 public:
  WignerMatrices(double beta, int max_order)
      : p_(std::cos(0.5 * beta)),
        q_(std::sin(0.5 * beta)),
        stride_(2 * max_order + 3),
        root_(2 * max_order + 1),
        current_(static_cast<std::size_t>(stride_) * stride_, 0.0),
        previous_(current_.size(), 0.0) {
    for (int i = 0; i <= 2 * max_order; ++i) root_[i] = std::sqrt(static_cast<double>(i));
    current_[stride_ + 1] = 1.0;  // d^0 = 1
  }

  // Advances to the next order l (two half steps).
  void next_order() {
    half_step();
    half_step();
  }
  // d^l_(m′ m)(β) of the current order l, by b = l + m′ and a = l + m.
  double operator()(int b, int a) const { return current_[(b + 1) * stride_ + a + 1]; }

 private:
  // The matrices sit in a frame of zeros one entry wide, so that the neighbours of the edge
  // entries read 0; each half step writes a matrix one larger than any before it in its buffer.
  void half_step() {
    std::swap(current_, previous_);
    const int n = ++degree_;
    const double inv_n = 1.0 / n;
    for (int b = 0; b <= n; ++b) {
      const double* above = previous_.data() + b * stride_ + 1;  // row b − 1 of D, from a = 0
      const double* same = above + stride_;                      // row b of D
      double* row = current_.data() + (b + 1) * stride_ + 1;
      const double rb = root_[b] * inv_n, rnb = root_[n - b] * inv_n;
      for (int a = 0; a <= n; ++a) {
        const double ra = root_[a], rna = root_[n - a];
        row[a] = rb * (ra * p_ * above[a - 1] - rna * q_ * above[a]) +
                 rnb * (ra * q_ * same[a - 1] + rna * p_ * same[a]);
      }
    }
  }

  double p_, q_;
  int stride_;
  std::vector<double> root_;  // √i
  std::vector<double> current_, previous_;
  int degree_ = 0;  // n = 2j of current_
};

// The rotation weights of one order l, rows m = 0..l of l + 1 values m′ = 0..l: with
// d1 = d^l_(m′ m)(β) and d2 = d^l_(m m′)(π − β) = (−1)^(l+m)·d^l_(m, −m′)(β),
// plus(m, m′) = d1 + d2 and minus(m, m′) = d1 − d2 for m′ ≥ 1, and both d^l_(0 m)(β) at m′ = 0.
struct RotationWeights {
  std::vector<double> plus, minus;
};

void rotation_weights(int l, const WignerMatrices& d, RotationWeights& weights) {
  const int row = l + 1;
  weights.plus.resize(row * row);
  weights.minus.resize(row * row);
  for (int m = 0; m <= l; ++m) {
    const double sign = (l + m) % 2 == 0 ? 1.0 : -1.0;
    weights.plus[m * row] = weights.minus[m * row] = d(l, l + m);
    for (int mp = 1; mp <= l; ++mp) {
      const double d1 = d(l + mp, l + m);
      const double d2 = sign * d(l + m, l - mp);
      weights.plus[m * row + mp] = d1 + d2;
      weights.minus[m * row + mp] = d1 - d2;
    }
  }
}

bool first_translation_call = true;

// The active (l, m, l′) entries of a translation list, in the list's order, with their first
// summation order |l − l′| and their number of summation orders.
template <class Visit>
void for_each_entry(int order_in, std::span<const int> active, int order_out, Visit visit) {
  for (int l = 0; l <= order_out; ++l) {
    for (int m = 0; m <= l; ++m) {
      for (int lp = m; lp <= order_in; ++lp) {
        if (active[indxlm(lp, m) - 1] == 0) continue;
        const int first = std::abs(l - lp);
        const int last = std::min(l + lp, translation_order_cut);
        visit(l, m, lp, first, first <= last ? (last - first) / 2 + 1 : 0);
      }
    }
  }
}

// The distance-free factors of every entry: for l″ = first, first + 2, ... in turn,
// G(l″)·(2l″ + 1)·(−1)^((l″ − first)/2) with G(l″) = (−1)^m·√((2l + 1)(2l′ + 1))·
// (l l′ l″; 0 0 0)(l l′ l″; −m m 0); the coefficient is then i^first·Σ factor·j_l″(sR), since
// i^l″ = i^first·(−1)^((l″ − first)/2) along one entry.
void fill_coupling(int order_in, std::span<const int> active, int order_out,
                   TranslationCoefficients::Coupling& coupling) {
  coupling.factors.clear();
  for_each_entry(order_in, active, order_out, [&](int l, int m, int lp, int first, int terms) {
    // The (−1)^m and root factors are computed here, not tabulated to order 28 only: l and l′
    // reach the build's maximum order.
    const double factor = ((m % 2 == 0) ? 1.0 : -1.0) * std::sqrt((2.0 * l + 1) * (2 * lp + 1));
    for (int q = 0; q < terms; ++q) {
      const int lpp = first + 2 * q;
      const double phase = q % 2 == 0 ? 1.0 : -1.0;
      coupling.factors.push_back(factor * wig3j0(l, lp, lpp) * wig3j(l, lp, lpp, -m, m) *
                                 (phase * (2 * lpp + 1)));
    }
  });
  coupling.order_in = order_in;
  coupling.order_out = order_out;
  coupling.active.assign(active.begin(), active.end());
}

// sum(k) = Σ_q factor(q)·j(q)(k) over the summation orders of one entry, j(q) being row 2q of
// `bessel` (rows n apart), for the n points; eight points at a time stay in registers while
// the orders are added.
void summation_sums(const double* factor, int terms, const double* bessel, int n, double* sum) {
  const std::ptrdiff_t step = 2 * static_cast<std::ptrdiff_t>(n);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    double acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int q = 0; q < terms; ++q) {
      const double f = factor[q];
      const double* j = bessel + q * step + k;
      for (int i = 0; i < 8; ++i) acc[i] += f * j[i];
    }
    for (int i = 0; i < 8; ++i) sum[k + i] = acc[i];
  }
  for (; k < n; ++k) {
    double acc = 0;
    for (int q = 0; q < terms; ++q) acc += factor[q] * bessel[q * step + k];
    sum[k] = acc;
  }
}

// The coefficient list; false when it would hold more than the limit.
bool fill_translation_list(int order_in, std::span<const int> active, std::span<const double> s,
                           int n, double distance, int order_out, TranslationCoefficients& list) {
  std::size_t entries = 0;
  for_each_entry(order_in, active, order_out, [&](int, int, int, int, int) { ++entries; });
  if (entries * static_cast<std::size_t>(n) > static_cast<std::size_t>(max_translation_coefficients)) {
    list.values.clear();
    return false;
  }
  TranslationCoefficients::Coupling& coupling = list.coupling;
  const bool reuse = coupling.order_in == order_in && coupling.order_out == order_out &&
                     std::equal(coupling.active.begin(), coupling.active.end(), active.begin(),
                                active.end());
  if (!reuse) fill_coupling(order_in, active, order_out, coupling);
  // j_l″(s_k R), row l″ of n points, all orders of a point from one recurrence.
  const int top = std::min(order_in + order_out, translation_order_cut);
  std::vector<double> bessel(static_cast<std::size_t>(top + 1) * n), orders(top + 1);
  for (int k = 0; k < n; ++k) {
    spherical_bessel_orders(top, std::fabs(s[k] * distance), orders.data());
    for (int lpp = 0; lpp <= top; ++lpp) bessel[lpp * n + k] = orders[lpp];
  }
  list.values.resize(entries * n);  // every value is written below; a refill keeps the storage
  std::vector<double> sum(n);
  const double* factor = coupling.factors.data();
  Complex* out = list.values.data();
  for_each_entry(order_in, active, order_out, [&](int, int, int, int first, int terms) {
    summation_sums(factor, terms, bessel.data() + static_cast<std::size_t>(first) * n, n,
                   sum.data());
    factor += terms;
    // Multiplied by i^first.
    const double sign = first % 4 < 2 ? 1.0 : -1.0;
    if (terms == 0) {
      std::fill(out, out + n, Complex(0.0, 0.0));
    } else if (first % 2 == 0) {
      for (int k = 0; k < n; ++k) out[k] = Complex(sign * sum[k], 0.0);
    } else {
      for (int k = 0; k < n; ++k) out[k] = Complex(0.0, sign * sum[k]);
    }
    out += n;
  });
  return true;
}

void report_first_count(const TranslationCoefficients& list) {
  if (!first_translation_call) return;
  first_translation_call = false;
  write_formatted(console_output_unit, "( ' ALMGRZ --- : ',i7,' summation coefficients used' )",
                  {static_cast<int>(list.values.size())});
}

}  // namespace

void almrot(const AmplitudeSet& in, int order, int n, double alpha, double beta, double gamma,
            AmplitudeSet& out) {
  std::vector<Complex> ea(order + 1), eg(order + 1);
  for (int m = 0; m <= order; ++m) {
    ea[m] = std::polar(1.0, m * alpha);
    eg[m] = std::polar(1.0, m * gamma);
  }
  for (int k = 1; k <= n; ++k) out(1, k) = in(1, k);
  // The Wigner values once per call, for every s point.
  WignerMatrices wigner(beta, order);
  RotationWeights weights;
  std::vector<double> b_real(order + 1), b_imag(order + 1);
  for (int l = 1; l <= order; ++l) {
    wigner.next_order();
    rotation_weights(l, wigner, weights);
    const int row = l + 1, j0 = indxlm(l, 0);
    for (int k = 1; k <= n; ++k) {
      const Complex* a = &in(j0, k);
      // B(m′) = EG(m′)·A(l, m′); B(0) = A(l, 0).
      b_real[0] = a[0].real(), b_imag[0] = a[0].imag();
      for (int mp = 1; mp <= l; ++mp) {
        const Complex b = times(eg[mp], a[mp]);
        b_real[mp] = b.real(), b_imag[mp] = b.imag();
      }
      Complex* result = &out(j0, k);
      for (int m = 0; m <= l; ++m) {
        const double* plus = weights.plus.data() + m * row;
        const double* minus = weights.minus.data() + m * row;
        double re = 0.0, im = 0.0;
        for (int mp = 0; mp <= l; ++mp) {
          re += plus[mp] * b_real[mp];
          im += minus[mp] * b_imag[mp];
        }
        result[m] = times(ea[m], Complex(re, im));
      }
      // The m = 0 result keeps its imaginary part for odd l, its real part for even l.
      result[0] = (l % 2 == 1) ? Complex(0.0, result[0].imag()) : Complex(result[0].real(), 0.0);
    }
  }
}

void almgrz(int order_in, std::span<const int> active, std::span<const double> s, int n,
            double distance, int order_out, TranslationCoefficients& list) {
  if (!fill_translation_list(order_in, active, s, n, distance, order_out, list)) {
    fail(almgrz_no_space);
  }
  report_first_count(list);
}

int almgrzd(int order_in, std::span<const int> active, std::span<const double> s, int n,
            double distance, int order_out, TranslationCoefficients& list) {
  if (!fill_translation_list(order_in, active, s, n, distance, order_out, list)) return 1;
  report_first_count(list);
  return 0;
}

void almshift(const AmplitudeSet& in, int order_in, std::span<const int> active, int n,
              AmplitudeSet& out, int order_out, const TranslationCoefficients& list) {
  const Complex* c = list.values.data();
  const std::ptrdiff_t stride = in.stride(), out_stride = out.stride();
  for (int l = 0; l <= order_out; ++l) {
    for (int m = 0; m <= l; ++m) {
      Complex* o = &out(indxlm(l, m), 1);
      for (int k = 0; k < n; ++k) o[k * out_stride] = Complex(0.0, 0.0);
      for (int lp = m; lp <= order_in; ++lp) {
        const int jp = indxlm(lp, m);
        if (active[jp - 1] == 0) continue;
        const Complex* a = &in(jp, 1);
        for (int k = 0; k < n; ++k) o[k * out_stride] += times(c[k], a[k * stride]);
        c += n;
      }
    }
  }
}

}  // namespace pelmo
