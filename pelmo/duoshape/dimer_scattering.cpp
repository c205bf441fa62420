// Dimer and inhomogeneity scattering. The layer amplitude of inhamp is the envelope's radial
// derivative term: a density δ·Y_L2,0 on the surface, whose multipoles couple the envelope's
// power coefficients FP(l + 2p + 2) through Gaunt factors (l L2 l'), summed as a Padé series
// in (sR)² like the body amplitudes.
#include "dimer_scattering.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "num/lu.hpp"                       // for pade
#include "sasdata/multipole_intensity.hpp"  // for intsum
#include "sasdata/multipole_tables.hpp"     // for factorial_tables, indxlm
#include "sasdata/wigner.hpp"               // for wig3j, wignerd
#include "sys/number_text.hpp"              // for r02c2i1

namespace pelmo::duoshape {
namespace {

// Gives the length of the power series of order l, forced odd so that numerator and denominator of
// the Padé form get equal degree. With powers 20 and l 0, 17 / 2 gives 8, so 7 terms are used and
// the highest power read is 14. A result below 1 means there are too few powers for this l.
int odd_terms(int l, int powers) {
  int k = (powers - l - 3) / 2;
  if (k % 2 == 0) k -= 1;
  return k;
}

// The clock digits mmss of the stamp "  dd-Mmm-yyyy   hh:mm:ss" as an integer.
int stamp_seed(std::string_view stamp) {
  // A short stamp or digits that do not parse give seed 0; a time of 12:34:56 gives 3456.
  if (stamp.size() < 24) return 0;
  std::string digits;
  digits += stamp.substr(19, 2);
  digits += stamp.substr(22, 2);
  int status = 0;
  const int h = r02c2i1(digits, status);
  return status < 0 ? 0 : h;
}

}  // namespace

void dimint(const AmplitudeSet& amp, int intensity_order, std::span<const int> mask2, int n,
            AmplitudeSet& bd, int dimer_order, const TranslationCoefficients& translation,
            std::span<double> intensity) {
  almshift(amp, intensity_order, mask2, n, bd, dimer_order, translation);
  for (int k = 1; k <= n; ++k) {
    Complex* b = bd.point(k);
    double sum = 0.0;
    for (int l = 0; l <= dimer_order; ++l) {
      for (int m = 0; m <= l; ++m) {
        Complex& value = b[indxlm(l, m) - 1];
        value = Complex(2.0 * value.real(), 0.0);
        // Only orders m ≥ 0 are stored, so each m > 0 counts twice to stand for its partner -m.
        sum += (m == 0 ? 1.0 : 2.0) * value.real() * value.real();
      }
    }
    intensity[k - 1] = 19.739208802178716 * sum;
  }
}

void inhamp(int l, int m, const PowerCoefficients& fp, double r, int powers,
            std::span<const double> s, int n, AmplitudeSet& amp, double del, int intensity_order,
            int l2) {
  const int idx = indxlm(l, m);
  const int lo = std::abs(l - l2), hi = std::min(intensity_order, l + l2);
  const int terms = odd_terms(l, powers);
  // With no reachable order or no series the amplitudes are still written as zeros, because inhint
  // reuses amp between passes and would otherwise sum values of the previous body.
  if (intensity_order < lo || terms < 1) {
    for (int i = 1; i <= n; ++i) amp(idx, i) = Complex();
    return;
  }
  const FactorialTables& f = factorial_tables();
  const double c = r * r * std::sqrt((2.0 * l2 + 1) * (2.0 * l + 1) / 2.0) *
                   0.15915494309189535 * (m % 2 == 0 ? 1.0 : -1.0) * del;
  const int half = (terms - 1) / 2;
  std::vector<double> re(terms), im(terms);
  bool any_re = false, any_im = false;
  // a runs through the series coefficients of the spherical Bessel function j_l: for l = 0 the
  // factors 1/6 and 1/20 with alternating sign take it from its start value a to -a/6 and then
  // a/120.
  double a = 1.0 / f.dfact[l];
  for (int p = 0; p < terms; ++p) {
    Complex sum;
    // The 3j symbol with zero orders vanishes when l + l2 + lq is odd, so starting at |l - l2| and
    // stepping by 2 visits just the terms that count: l = 2 and l2 = 2 give 0, 2 and 4, as far as
    // intensity_order allows.
    for (int lq = lo; lq <= hi; lq += 2) {
      if (lq < m) continue;
      sum += std::sqrt(2.0 * lq + 1) * wig3j0(l, l2, lq) * wig3j(l, l2, lq, -m, 0) *
             fp.at(l + 2 * p + 2, indxlm(lq, m));
    }
    re[p] = a * sum.real();
    im[p] = m == 0 ? 0.0 : a * sum.imag();
    any_re = any_re || re[p] != 0.0;
    any_im = any_im || im[p] != 0.0;
    a = -a / (2.0 * (p + 1) * (2 * l + 2 * p + 3));
  }
  double residual = 0.0;
  // pade turns the coefficients into those of the rational form in place, which ratval then reads.
  // A series of zeros skips both calls and contributes 0.
  if (any_re) pade(re, half, residual);
  if (any_im) pade(im, half, residual);
  for (int i = 1; i <= n; ++i) {
    const double sr = r * s[i - 1];
    const Complex q = l == 0 ? Complex(1.0, 0.0) : f.ph[l] * std::pow(sr, l);
    const double t = any_re ? ratval(sr * sr, re, half, half) : 0.0;
    const double v = any_im ? ratval(sr * sr, im, half, half) : 0.0;
    amp(idx, i) = c * q * Complex(t, v);
  }
}

// fp and fprot must be different objects: every m of an order l reads all the source harmonics of
// that l, so writing in place would mix rotated and unrotated values.
void rotflm(const PowerCoefficients& fp, int intensity_order, int powers, double alpha,
            double beta, double gamma, PowerCoefficients& fprot) {
  const int lmax = intensity_order;
  std::vector<Complex> ea(lmax + 1), eg(lmax + 1);
  for (int k = 0; k <= lmax; ++k) {
    ea[k] = Complex(std::cos(k * alpha), std::sin(k * alpha));
    eg[k] = Complex(std::cos(k * gamma), std::sin(k * gamma));
  }
  // The small-d values in the order of use, computed once for all power blocks.
  std::vector<double> d;
  // The push order here must match the reads through next below: for each l and m one value for k
  // = 0, then a pair for each k, so l = 1 takes 2 × 3 = 6 values.
  for (int l = 1; l <= lmax; ++l)
    for (int m = 0; m <= l; ++m) {
      d.push_back(wignerd(l, m, 0, beta));
      for (int k = 1; k <= l; ++k) {
        d.push_back(wignerd(l, m, k, beta));
        d.push_back(wignerd(l, k, m, M_PI - beta));
      }
    }
  for (int block = 1; block <= powers; ++block) {
    const Complex* f = fp.block(block);
    Complex* out = fprot.block(block);
    out[0] = f[0];
    std::size_t next = 0;
    for (int l = 1; l <= lmax; ++l) {
      const double parity = l % 2 == 0 ? 1.0 : -1.0;
      for (int m = 0; m <= l; ++m) {
        Complex sum = d[next++] * f[indxlm(l, 0) - 1].real();
        for (int k = 1; k <= l; ++k) {
          const Complex h = eg[k] * f[indxlm(l, k) - 1];
          const double dmk = d[next++];
          const double dkm = d[next++];
          // The conjugate term supplies order -k, which is not stored; the parity sign and the
          // angle π - β come from the symmetry of the small-d functions.
          sum += dmk * h + parity * dkm * std::conj(h);
        }
        sum *= ea[m];
        out[indxlm(l, m) - 1] = m == 0 ? Complex(sum.real(), 0.0) : sum;
      }
    }
  }
}

void inhint(const PowerCoefficients& fp, int intensity_order, double r, int powers,
            std::span<const double> s, int n, int l2, double del, int nmc,
            std::string_view stamp, std::span<double> intensity) {
  AmplitudeSet amp(20, n);
  std::vector<double> pass(n);
  // Each call overwrites the shared amp and pass, so the caller has to take pass over before the
  // next body.
  auto one_pass = [&](const PowerCoefficients& body) {
    for (int l = 0; l <= intensity_order; ++l)
      for (int m = 0; m <= l; ++m) inhamp(l, m, body, r, powers, s, n, amp, del, intensity_order, l2);
    intsum(amp, 0, intensity_order, n, pass);
  };
  one_pass(fp);
  std::copy(pass.begin(), pass.end(), intensity.begin());
  const int draws = std::max(nmc, 0);
  int h = stamp_seed(stamp);
  PowerCoefficients rotated(fp.powers());
  for (int k = 0; k < draws; ++k) {
    // h stays within 0..6074 and the largest product fits easily in an int. Seed 0 gives 1283, so
    // cos β = 1283/6075 ≈ 0.211 and β ≈ 1.358; the next value, 3631, gives γ ≈ 3.755. Thus cos β
    // is spread over [0, 1), half the sphere, and γ over a full turn.
    h = (106 * h + 1283) % 6075;
    const double beta = std::acos(h * 0.0001646090534979424);
    h = (106 * h + 1283) % 6075;
    const double gamma = h * 0.0010342691863670101;
    // α can stay 0 because it would only multiply the harmonics of order m by a common phase.
    rotflm(fp, intensity_order, powers, 0.0, beta, gamma, rotated);
    one_pass(rotated);
    for (int i = 0; i < n; ++i) intensity[i] += pass[i];
  }
  // The unrotated pass counts as one sample, so nmc = 0 divides by 1.
  for (int i = 0; i < n; ++i) intensity[i] /= (draws + 1);
}

}  // namespace pelmo::duoshape
