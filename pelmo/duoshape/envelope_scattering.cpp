// The envelope scattering. The amplitude of a star-shaped body is
// A_lm(s) = sqrt(2/π)·i^l ∫dω Y*_lm ∫_0^{r(ω)} j_l(sr) r² dr; expanding j_l in powers of sr
// gives A_lm = sqrt(2/π)·i^l·R³·(sR)^l·Σ_p c_p (sR)^{2p}, c_p = (−1/2)^p/(p!(2l+2p+1)!!)·
// FP(l+2p+3)_lm/(l+2p+3). The series alternates slowly, so it is summed as the [M/M] Padé
// approximant of its first 2M + 1 terms (2M + 1 odd and at most NPOW − l − 3 over 2).
#include "envelope_scattering.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "num/lu.hpp"                       // for pade
#include "shape_coefficients.hpp"           // for sqrt_four_pi
#include "sasdata/multipole_intensity.hpp"  // for intsum
#include "sasdata/multipole_tables.hpp"     // for factorial_tables, indxlm
#include "sasdata/wigner.hpp"               // for wig3j, wig3j0
#include "sys/failure.hpp"                  // for fail
#include "sys/format.hpp"                   // for write_formatted
#include "sys/units.hpp"                    // for console_output_unit

namespace pelmo::duoshape {
namespace {

constexpr double one_over_four_pi = 0.07957747154594767;
constexpr double sqrt_two_over_pi = 0.7978845608028653;

int product_order(int intensity_order) { return std::min(intensity_order + 5, envelope_max_order); }

// The index m of a 0-based packed index.
int indxlm_m(int j) {
  int l = 0;
  while (packed_count(l) <= j) ++l;
  return j - l * (l + 1) / 2;
}

// Walks the table order: for L', M, l1, l2 (l1 + L' + l2 even) calls visit(L', M, l1, l2, m1,
// m2) for every stored value, where m2 is the index of the second factor (may be negative).
template <class Visit>
void walk_table_order(int order, int intensity_order, std::span<const int> mask, Visit&& visit) {
  const int lp = product_order(intensity_order);
  for (int big_l = 0; big_l <= lp; ++big_l) {
    for (int big_m = 0; big_m <= big_l; ++big_m) {
      for (int l1 = 0; l1 <= order; ++l1) {
        for (int l2 = std::abs(l1 - big_l); l2 <= std::min(l1 + big_l, envelope_max_order);
             ++l2) {
          if ((l1 + big_l + l2) % 2 != 0) continue;
          if (l2 >= big_m && mask[indxlm(l1, 0) - 1] == 1) visit(big_l, big_m, l1, l2, 0, big_m);
          for (int m1 = 1; m1 <= l1; ++m1) {
            if (mask[indxlm(l1, m1) - 1] != 1) continue;
            if (l2 >= std::abs(big_m - m1)) visit(big_l, big_m, l1, l2, m1, big_m - m1);
            if (l2 >= big_m + m1) visit(big_l, big_m, l1, l2, -m1, big_m + m1);
          }
        }
      }
    }
  }
}

// Number K of series terms of order l: the largest odd K with l + 2K + 1 ≤ NPOW (K ≤ 0 when
// the powers do not reach one term).
int series_terms(int l, int powers) {
  int k = (powers - l - 3) / 2;
  if (k % 2 == 0) k -= 1;
  return k;
}

}  // namespace

void PowerCoefficients::set_shape(const ShapeCoefficients& c) {
  Complex* first = block(1);
  for (int j = 0; j < block_size; ++j)
    first[j] = j < static_cast<int>(c.active.size()) && c.active[j] == 1 ? c.f[j] : Complex();
}

void wigrid(ThreeJTable& table, int order, int intensity_order, std::span<const int> mask) {
  table.values.clear();
  table.terms.clear();
  table.product_order = product_order(intensity_order);
  walk_table_order(order, intensity_order, mask,
                   [&](int big_l, int big_m, int l1, int l2, int m1, int m2) {
                     if (static_cast<int>(table.values.size()) >= three_j_capacity) {
                       console_err() << format_text("( A, A )", {"STOP ", wigrid_no_space})
                                     << '\n';
                       fail("");
                     }
                     const double gaunt =
                         std::sqrt((2 * l1 + 1) * (2 * big_l + 1) * (2 * l2 + 1) *
                                   one_over_four_pi) *
                         wig3j0(big_l, l1, l2);
                     table.values.push_back(gaunt * wig3j(big_l, l1, l2, -big_m, m1));
                     GauntTerm term;
                     term.out = static_cast<std::int16_t>(indxlm(big_l, big_m) - 1);
                     term.first = static_cast<std::int16_t>(indxlm(l1, std::abs(m1)) - 1);
                     term.first_kind = m1 == 0 ? 0 : m1 > 0 ? 1 : 2;
                     term.second = static_cast<std::int16_t>(indxlm(l2, std::abs(m2)) - 1);
                     term.second_sign = m2 >= 0 ? 0 : (std::abs(m2) % 2 == 0 ? 1 : -1);
                     term.second_in_mask = mask[term.second] == 1;
                     table.terms.push_back(term);
                   });
  if (!table.reported) {
    write_formatted(console_output_unit, "( ' WIGRID --- ', i7, ' 3j coefficients used' )",
                    {static_cast<int>(table.values.size())});
    table.reported = true;
  }
}

void powflm(PowerCoefficients& fp, int order, int intensity_order, std::span<const int> mask,
            const ThreeJTable& table) {
  // The table's terms hold the loop order of wigrid for this order and mask.
  (void)order;
  (void)mask;
  (void)intensity_order;
  assert(table.product_order == product_order(intensity_order));
  const int powers = fp.powers();
  if (powers < 2) return;
  const int lp = table.product_order;
  const Complex* f1 = fp.block(1);
  // t·a(f1) of every term, fixed for all powers.
  std::vector<Complex> first(table.terms.size());
  for (std::size_t k = 0; k < table.terms.size(); ++k) {
    const GauntTerm& term = table.terms[k];
    const double t = table.values[k];
    const Complex f = f1[term.first];
    if (term.first_kind == 0) {
      first[k] = Complex(t * f.real(), 0.0);
    } else if (term.first_kind == 1) {
      first[k] = t * f;
    } else {
      const int m1 = indxlm_m(term.first);
      first[k] = (t * (m1 % 2 == 0 ? 1.0 : -1.0)) * std::conj(f);
    }
  }
  for (int n = 2; n <= powers; ++n) {
    const Complex* prev = fp.block(n - 1);
    Complex* out = fp.block(n);
    const bool prev_is_shape = n - 1 == 1;
    std::fill(out, out + packed_count(lp), Complex());
    for (std::size_t k = 0; k < table.terms.size(); ++k) {
      const GauntTerm& term = table.terms[k];
      if (prev_is_shape && !term.second_in_mask) continue;
      const Complex b = term.second_sign == 0 ? prev[term.second]
                                              : static_cast<double>(term.second_sign) * std::conj(prev[term.second]);
      out[term.out] += first[k] * b;
    }
    // (−1)^M of the finished sums.
    for (int big_l = 1; big_l <= lp; ++big_l)
      for (int big_m = 1; big_m <= big_l; big_m += 2) out[indxlm(big_l, big_m) - 1] *= -1.0;
  }
}

Complex laymom(const PowerCoefficients& fp, double b, int idx, int n) {
  if (b <= 0.0) return fp.at(n, idx) / static_cast<double>(n);
  // S_n = Σ_k c_k FP(k) (−B)^{n−k}, c_k = C(n+1, k)/(n(n+1)), by Horner's rule from k = 1.
  double c = 1.0 / n;  // c_1
  Complex sum;
  for (int k = 1; k <= n; ++k) {
    sum = sum * (-b) + c * fp.at(k, idx);
    c *= static_cast<double>(n - k + 1) / (k + 1);
  }
  if (idx == 1) sum += std::pow(-b, n) / (static_cast<double>(n) * (n + 1)) * sqrt_four_pi;
  return sum;
}

double ratval(double x, std::span<const double> cof, int m, int k) {
  double numerator = cof[m];
  for (int j = m - 1; j >= 0; --j) numerator = numerator * x + cof[j];
  double denominator = 0.0;
  for (int j = m + k; j >= m + 1; --j) denominator = (denominator + cof[j]) * x;
  return numerator / (1.0 + denominator);
}

void ampserb(int l, int m, const PowerCoefficients& fp, double r, double b, int powers,
             std::span<const double> s, int n, AmplitudeSet& amp) {
  const int idx = indxlm(l, m);
  const int terms = series_terms(l, powers);
  if (terms < 1) {
    for (int i = 1; i <= n; ++i) amp(idx, i) = Complex();
    return;
  }
  const int half = (terms - 1) / 2;
  const FactorialTables& f = factorial_tables();
  std::vector<double> re(terms), im(terms);
  double a = 1.0 / f.dfact[l];  // (−1/2)^p / (p!·(2l+2p+1)!!) by its recurrence
  bool any_re = false, any_im = false;
  for (int p = 0; p < terms; ++p) {
    const int k = l + 2 * p + 3;
    const Complex moment = laymom(fp, b, idx, k);
    re[p] = a * moment.real();
    im[p] = m == 0 ? 0.0 : a * moment.imag();
    any_re = any_re || re[p] != 0.0;
    any_im = any_im || im[p] != 0.0;
    a = -a / (2.0 * (p + 1) * (2 * l + 2 * p + 3));
  }
  double residual = 0.0;
  if (any_re) pade(re, half, residual);
  if (any_im) pade(im, half, residual);
  const Complex e = sqrt_two_over_pi * r * r * r * f.ph[l];
  for (int i = 1; i <= n; ++i) {
    const double sr = s[i - 1] * r;
    if (s[i - 1] == 0.0 && l > 0) {
      amp(idx, i) = Complex();
      continue;
    }
    const double u = l == 0 ? 1.0 : std::pow(sr, l);
    const double x = sr * sr;
    const double t = any_re ? ratval(x, re, half, half) : 0.0;
    const double v = any_im ? ratval(x, im, half, half) : 0.0;
    amp(idx, i) = u * e * Complex(t, v);
  }
}

void ampser(int l, int m, const PowerCoefficients& fp, double r, int powers,
            std::span<const double> s, int n, AmplitudeSet& amp) {
  ampserb(l, m, fp, r, 0.0, powers, s, n, amp);
}

void envint(const PowerCoefficients& fp, int intensity_order, double r, double b, int powers,
            std::span<const double> s, int n, AmplitudeSet& amp, std::span<double> intensity) {
  for (int l = 0; l <= intensity_order; ++l)
    for (int m = 0; m <= l; ++m) ampserb(l, m, fp, r, b, powers, s, n, amp);
  intsum(amp, 0, intensity_order, n, intensity);
}

}  // namespace pelmo::duoshape
