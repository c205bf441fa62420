// Guinier and Porod estimates. estrg fits a straight line to ln I against s² (weights the
// relative errors, scaled when they are tiny against ln I); invexp integrates s²I with a
// Guinier extrapolation to the origin and corrects the truncated tail by the empirical factor
// E(D) = −0.0217 D² + 0.2185 |D| + 0.3998 of the curve's dynamic range D = log10(I(0)/tail).
#include "sasdata/guinier_porod.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "num/dense.hpp"              // for f01norm2
#include "num/incomplete_gamma.hpp"   // for gammq
#include "num/interpolation.hpp"      // for trap
#include "num/machine_constants.hpp"  // for x02mdc1
#include "num/sorting.hpp"            // for locate
#include "num/statistical_tests.hpp"  // for fit
#include "sys/captions.hpp"           // for outdnum
#include "sys/failure.hpp"            // for fail
#include "sys/format.hpp"             // for write_formatted, write_list_directed
#include "sys/sysinf.hpp"             // for sysinf
#include "sys/units.hpp"              // for write_line, console_output_unit

namespace pelmo {

namespace {

// The Guinier coordinates of the first points of a curve: x = s², y = ln I (+ type·ln s), the
// weight w = σ/|I| (the error of ln I; 5 more for I <= 0).
struct GuinierPoints {
  std::vector<double> x, y, w;
  bool all_errors = true;

  GuinierPoints(int count, std::span<const double> s, std::span<const double> intensity,
                std::span<const double> sigma, int type) {
    for (int i = 0; i < count; ++i) {
      const double magnitude = std::abs(intensity[i]) + 1.0e-20;
      x.push_back(s[i] * s[i]);
      w.push_back(sigma[i] / magnitude + (intensity[i] <= 0 ? 5.0 : 0.0));
      y.push_back(std::log(magnitude) + type * std::log(s[i] + 1.0e-20));
      if (sigma[i] <= 0) all_errors = false;
    }
  }
};

// A straight-line fit in Guinier coordinates with its scale factor.
struct LineFit {
  double a = 0, b = 0, sigma_a = 0, sigma_b = 0, chi2 = 0, q = 0, scale = 1;
};

// The scale test and the fit: weights tiny against the ordinates (ratio of norms above 1000)
// are multiplied by that ratio, which leaves a and b alone and keeps the sums well scaled.
LineFit fit_line(GuinierPoints& g) {
  const int n = static_cast<int>(g.x.size());
  LineFit f;
  if (g.all_errors) {
    const double ratio = f01norm2(g.y, n) / f01norm2(g.w, n);
    if (ratio > 1000) {
      for (double& w : g.w) w *= ratio;
      f.scale = ratio;
    }
  }
  fit(g.x, g.y, n, g.w, g.all_errors ? 1 : 0, f.a, f.b, f.sigma_a, f.sigma_b, f.chi2, f.q);
  return f;
}

void clear_results(double& rg, double& rg_sigma, double& i0, double& i0_sigma, double& p) {
  rg = rg_sigma = i0 = i0_sigma = 0;
  p = -1;
}

// The output unit of the system block (the console before the block is filled).
int output_unit() { return sysinf().outUnit; }

// Q_ext: s²I from the origin to the first point, with the Guinier law below it.
double extrapolated_invariant(std::span<const double> s, std::span<const double> intensity, int n,
                              double rg, double i0) {
  const int m = std::min(n, 10);
  double d = (s[m - 1] - s[0]) / (m - 1);
  const int k = std::min(static_cast<int>(s[0] / d), 256);
  std::vector<double> t, it;
  if (k > 1) {
    d = s[0] / k;
    for (int j = 0; j < k; ++j) {
      t.push_back(j * d);
      it.push_back(j == 0 ? i0 : i0 * std::exp(-(rg * t.back()) * (rg * t.back()) / 3));
    }
  } else {
    d = s[0];
    t.push_back(0);
    it.push_back(i0);
  }
  t.push_back(s[0]);
  it.push_back(intensity[0]);
  double q = 0;
  for (std::size_t j = 0; j + 1 < t.size(); ++j) {
    q += 0.5 * (t[j] * t[j] * it[j] + t[j + 1] * t[j + 1] * it[j + 1]) * d;
  }
  return q;
}

// The first point (1-based) of the Porod tail: twice the position of the first largest s²I,
// at most n.
int porod_tail_start(std::span<const double> intensity, std::span<const double> s, int n) {
  int a = 0;  // 0-based index of the first largest s²I
  for (int i = 1; i < n; ++i) {
    if (s[i] * s[i] * intensity[i] > s[a] * s[a] * intensity[a]) a = i;
  }
  return std::min(2 * (a + 1), n);
}

// The last tenth of the points from which the tail check sums (1-based, truncated).
int porod_check_start(int n) { return static_cast<int>(0.9 * n); }

}  // namespace

void estrg(int n, std::span<const double> s, std::span<const double> intensity,
           std::span<const double> sigma, int& nrg, int type, double& rg, double& rg_sigma,
           double& i0, double& i0_sigma, double& probability, int max_points) {
  if (type < guinier_globular || type > guinier_flat) {
    write_list_directed(console_output_unit, {"ESTRG -E- : iType = ", type, " not supported"});
    clear_results(rg, rg_sigma, i0, i0_sigma, probability);
    return;
  }
  if (n < guinier_min_points) {
    // The automatic choice reads ten points, and a line through fewer says little.
    write_list_directed(console_output_unit, {"ESTRG -E- : Npoints = ", n, " too few"});
    clear_results(rg, rg_sigma, i0, i0_sigma, probability);
    return;
  }
  if (nrg == 0) {
    GuinierPoints first(guinier_min_points, s, intensity, sigma, type);
    const LineFit f = fit_line(first);
    if (f.b > 0) {
      clear_results(rg, rg_sigma, i0, i0_sigma, probability);
      return;
    }
    const double rg0 = std::sqrt((3 - type) * std::abs(f.b));
    locate(s.first(static_cast<std::size_t>(n)), 1.3 / rg0, nrg);
  }
  const int taken = std::min({std::max(nrg, 5), n, max_points});
  if (taken != nrg) {
    write_formatted(console_output_unit, "( ' ESTRG -W- : Nrg = ',i3,' estimated, ',i3,'  taken' )",
                    {nrg, taken});
  }
  nrg = taken;
  // All nrg points are built and scaled alike: scaling only the ten points of the automatic
  // choice would give them less weight than the others.
  GuinierPoints points(nrg, s, intensity, sigma, type);
  const LineFit f = fit_line(points);
  probability = gammq(0.5 * (nrg - 2), f.scale * f.scale * f.chi2 / 2);
  const double sigma_a = f.sigma_a / f.scale, sigma_b = f.sigma_b / f.scale;
  rg = std::sqrt((3 - type) * std::abs(f.b));
  if (f.b > 0) rg = -rg;
  rg_sigma = sigma_b * 0.5 * (3 - type) / (std::abs(rg) + 1.0e-20);
  i0 = std::exp(std::min(f.a, 100.0));
  i0_sigma = sigma_a * i0;
}

void invexp(std::span<const double> intensity, std::span<const double> s,
            std::span<const double> sigma, int n, double& rg, double& volume, double& i0,
            int max_points) {
  const int out = output_unit();
  volume = 0;
  int nrg = 0;
  double rg_sigma = 0, i0_sigma = 0, p = 0;
  estrg(n, s, intensity, sigma, nrg, guinier_globular, rg, rg_sigma, i0, i0_sigma, p, max_points);
  write_line(out, "");
  if (p <= 0) {
    write_line(out, "");
    write_line(out, " INVEXP ---E- Failed to evaluate Rg by Guinier fit.");
    return;
  }
  write_formatted(out, "(a,i0,a)", {" Guinier fit using ", nrg, " points:"});
  outdnum(out, "Radius of gyration", rg);
  outdnum(out, "I(0) estimate", i0);
  getvol(intensity, s, n, rg, i0, volume);
  outdnum(out, "Estimated Porod volume", volume);
  write_line(out, "");
}

void getvol(std::span<const double> intensity, std::span<const double> s, int n, double rg,
            double i0, double& volume) {
  double eps = 0, rmin = 0, rmax = 0, rsafe = 0;
  int digits = 0;
  x02mdc1(eps, rmin, rmax, rsafe, digits);
  const int out = output_unit();
  double q_ext = 0;
  if (s[0] > eps) {
    if (std::min(n, 10) <= 1) fail(" No data points specified");
    if (s[0] > 1 / rg) {
      write_line(out, "");
      write_line(out, " INVEXP ---W- First point in I(s) is too far from the origin.");
    }
    q_ext = extrapolated_invariant(s, intensity, n, rg, i0);
  }
  double q_meas = 0;
  for (int i = 1; i < n; ++i) {
    q_meas += 0.5 * (s[i - 1] * s[i - 1] * intensity[i - 1] + s[i] * s[i] * intensity[i]) *
              (s[i] - s[i - 1]);
  }
  // At least one tail point, so that a curve of fewer than 10 points has a tail mean.
  const int m2 = std::max(std::min(n / 10, 20), 1);
  double tail = 0;
  for (int i = n - m2; i < n; ++i) tail += intensity[i];
  if (tail / m2 < 1.0e-5 * i0) {
    write_line(out, "");
    write_list_directed(out, {"INVEXP ---W- Tailed intensity is too small:", tail});
    tail = 1.0e-5 * i0;
  }
  const double d = std::log10(i0 / tail);
  const double e = -0.0217 * d * d + 0.2185 * std::abs(d) + 0.3998;
  const double q = (q_ext + q_meas) / e;
  volume = porod_constant * i0 / q;
}

void porcon(std::span<const double> intensity, std::span<const double> m, std::span<const double> s,
            int n, double& k, int& status) {
  k = 0;
  status = porcon_done;
  const int start = porod_tail_start(intensity, s, n);
  const int c = porod_check_start(n);
  if (c < start) {
    status = porcon_tail_too_short;
    return;
  }
  double sa = 0, sb = 0, sc = 0, sd = 0, se = 0;
  for (int i = start - 1; i < n; ++i) {
    const double s4 = s[i] * s[i] * s[i] * s[i];
    sa += 1 / (m[i] * m[i]);
    sb += s4 / m[i];
    sc += s4 * s4;
    sd += s4 * intensity[i] / (m[i] * m[i]);
    se += s4 * s4 * intensity[i] / m[i];
  }
  k = (sa * se - sb * sd) / (sa * sc - sb * sb);
  for (;;) {
    if (k <= 0) {
      status = porcon_no_positive_coefficient;
      return;
    }
    double r = 0, t = 0;
    for (int i = c - 1; i < n; ++i) {
      r += intensity[i] - k * m[i];
      t += k * m[i];
    }
    if (r >= 0) return;
    k = k * (1 + r / t) * 0.9;
  }
}

void porodfit(std::span<const double> intensity, std::span<const double> w,
              std::span<const double> s, int n, double& k, int& status) {
  k = 0;
  if (n < 1) {
    status = porodfit_too_few_points;
    return;
  }
  const int start = porod_tail_start(intensity, s, n);
  const int tail = porod_check_start(n);
  if (start > tail) {
    status = porodfit_too_few_points;
    return;
  }
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
  const int count = n - start + 1;
  for (int i = start - 1; i < n; ++i) {
    const double s4 = s[i] * s[i] * s[i] * s[i];
    const double x = s4 * w[i], y = s4 * intensity[i];
    sx += x;
    sy += y;
    sxy += x * y;
    sxx += x * x;
  }
  const double denominator = count * sxx - sx * sx;
  // Equal abscissae leave the slope undefined: no background.
  k = denominator != 0 ? (count * sxy - sx * sy) / denominator : 0.0;
  status = porodfit_accepted;
  for (;;) {
    if (k <= 0) {
      status = porodfit_not_positive;
      return;
    }
    double excess = 0, sum_i = 0, sum_w = 0;
    for (int i = tail - 1; i < n; ++i) {
      excess += intensity[i] - k * w[i];
      sum_i += intensity[i];
      sum_w += w[i];
    }
    if (excess >= 0) return;
    k = sum_w != 0 ? 0.9 * sum_i / sum_w : 0.0;
    status = porodfit_lowered;
  }
}

void curvop2(int n, std::span<const double> y1, std::span<const double> e1, char op,
             std::span<const double> y2, std::span<const double> e2, std::span<double> y_out,
             std::span<double> e_out) {
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double a = y1[k], ea = e1[k], b = y2[k], eb = e2[k];  // the outputs may be inputs
    double r = a, er = ea;
    switch (op) {
      case '+':
      case '-':
        r = op == '+' ? a + b : a - b;
        er = std::sqrt(ea * ea + eb * eb);
        break;
      case '*':
        r = a * b;
        er = std::sqrt((a * eb) * (a * eb) + (b * ea) * (b * ea));
        break;
      case '/':
        if (a == 0 || b == 0) {
          r = 0;
          break;
        }
        r = a / b;
        er = std::abs(a / b) * std::sqrt((ea / a) * (ea / a) + (eb / b) * (eb / b));
        break;
      default:
        break;
    }
    y_out[k] = r;
    e_out[k] = er;
  }
}

int aropcon(int n, std::span<const double> y, std::span<const double> sigma_y, char op, double c,
            double sigma_c, std::span<double> y_out, std::span<double> sigma_out) {
  const bool divide_by_zero = op == '/' && c == 0;
  for (int i = 0; i < n; ++i) {
    const double v = y[i], sv = sigma_y[i];  // read first: the outputs may be the inputs
    double r = v, sr = sv;
    switch (divide_by_zero ? ' ' : op) {
      case '+':
      case '-':
        r = op == '+' ? v + c : v - c;
        sr = std::sqrt(sigma_c * sigma_c + sv * sv);
        break;
      case '*':
        r = c * v;
        sr = std::sqrt(sigma_c * sigma_c * v * v + c * c * sv * sv);
        break;
      case '/':
        r = v / c;
        // At y = 0 the relative form has no value; its limit is σy/|c|.
        sr = v != 0 ? std::abs(v / c) * std::sqrt(sigma_c * sigma_c / (c * c) + sv * sv / (v * v))
                    : sv / std::abs(c);
        break;
      default:
        break;
    }
    y_out[i] = r;
    sigma_out[i] = sr;
  }
  return divide_by_zero ? aropcon_division_by_zero : aropcon_done;
}

void pr2int(int nr, std::span<const double> r, std::span<const double> p, int ns,
            std::span<const double> s, std::span<double> intensity) {
  constexpr double four_pi = 12.566370614359172;
  std::vector<double> integrand(static_cast<std::size_t>(std::max(nr, 0)));
  for (int i = 0; i < ns; ++i) {
    for (int j = 0; j < nr; ++j) {
      const double x = s[i] * r[j];
      const double sinc = x > 0.01 ? std::sin(x) / x : 1 + x * x * (x * x / 120 - 1.0 / 6);
      integrand[static_cast<std::size_t>(j)] = p[j] * sinc;
    }
    intensity[i] = four_pi * trap(nr, r, integrand);
  }
}

}  // namespace pelmo
