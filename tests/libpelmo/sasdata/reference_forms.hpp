// The first, direct forms of the amplitude rotation, the translation list and the contact graph's
// cell search, kept as the references that the faster library forms are checked and timed
// against: Wigner functions from Wigner's factorial sum for every (m, m′), translation sums
// with j_l″ from bessph per order and 3j products recomputed per list, and a cell search over
// keys sorted by cell with neighbours found by binary search.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "num/dense.hpp"
#include "sasdata/body_contacts.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/graph_components.hpp"
#include "sasdata/multipole_algebra.hpp"
#include "sasdata/spherical_bessel.hpp"
#include "sasdata/wigner.hpp"

namespace pelmo::reference {

// almrot with the Wigner values of each order from wignerd.
inline void almrot(const AmplitudeSet& in, int order, int n, double alpha, double beta,
                   double gamma, AmplitudeSet& out) {
  constexpr double pi = 3.141592653589793;
  std::vector<Complex> ea(order + 1), eg(order + 1);
  for (int m = 0; m <= order; ++m) {
    ea[m] = std::polar(1.0, m * alpha);
    eg[m] = std::polar(1.0, m * gamma);
  }
  for (int k = 1; k <= n; ++k) out(1, k) = in(1, k);
  std::vector<Complex> b(order + 1);
  for (int l = 1; l <= order; ++l) {
    const int w = l + 1;
    std::vector<double> d0(w), d1(w * w), d2(w * w);
    for (int m = 0; m <= l; ++m) {
      d0[m] = wignerd(l, m, 0, beta);
      for (int mp = 1; mp <= l; ++mp) {
        d1[m * w + mp] = wignerd(l, m, mp, beta);
        d2[m * w + mp] = wignerd(l, mp, m, pi - beta);
      }
    }
    for (int k = 1; k <= n; ++k) {
      for (int mp = 1; mp <= l; ++mp) b[mp] = eg[mp] * in.lm(l, mp, k);
      for (int m = 0; m <= l; ++m) {
        Complex sum = d0[m] * in.lm(l, 0, k);
        for (int mp = 1; mp <= l; ++mp) {
          const double p = d1[m * w + mp], q = d2[m * w + mp];
          sum += Complex((p + q) * b[mp].real(), (p - q) * b[mp].imag());
        }
        Complex value = ea[m] * sum;
        if (m == 0) value = (l % 2 == 1) ? Complex(0.0, value.imag()) : Complex(value.real(), 0.0);
        out.lm(l, m, k) = value;
      }
    }
  }
}

// The translation list of almgrz: j_l″ from bessph for every order and point, and the 3j
// products of the (l, m, l′) entries kept in `coupling` once filled (for the same orders and
// mask on every call, as the first form kept them between refills).
inline std::vector<Complex> translation_list(int order_in, std::span<const int> active,
                                             std::span<const double> s, int n, double distance,
                                             int order_out, std::vector<double>& coupling) {
  const FactorialTables& tables = factorial_tables();
  const int top = std::min(order_in + order_out, translation_order_cut);
  std::vector<Complex> radial(static_cast<std::size_t>(top + 1) * n);
  for (int lpp = 0; lpp <= top; ++lpp)
    for (int k = 0; k < n; ++k)
      radial[lpp * n + k] = double(2 * lpp + 1) * tables.ph[lpp] * bessph(lpp, s[k] * distance);
  const bool fill = coupling.empty();
  std::vector<Complex> values;
  std::size_t next = 0;
  for (int l = 0; l <= order_out; ++l) {
    for (int m = 0; m <= l; ++m) {
      for (int lp = m; lp <= order_in; ++lp) {
        if (active[indxlm(lp, m) - 1] == 0) continue;
        const int first = std::abs(l - lp), last = std::min(l + lp, translation_order_cut);
        if (fill) {
          const double factor =
              ((m % 2 == 0) ? 1.0 : -1.0) * std::sqrt((2.0 * l + 1) * (2 * lp + 1));
          for (int lpp = first; lpp <= last; lpp += 2)
            coupling.push_back(factor * wig3j0(l, lp, lpp) * wig3j(l, lp, lpp, -m, m));
        }
        const double* angular = coupling.data() + next;
        for (int k = 0; k < n; ++k) {
          Complex c(0.0, 0.0);
          for (int lpp = first, q = 0; lpp <= last; lpp += 2, ++q)
            c += angular[q] * radial[lpp * n + k];
          values.push_back(c);
        }
        if (first <= last) next += static_cast<std::size_t>((last - first) / 2 + 1);
      }
    }
  }
  return values;
}

// almshift on a list of translation_list.
inline void almshift(const AmplitudeSet& in, int order_in, std::span<const int> active, int n,
                     AmplitudeSet& out, int order_out, const std::vector<Complex>& list) {
  std::size_t next = 0;
  for (int l = 0; l <= order_out; ++l) {
    for (int m = 0; m <= l; ++m) {
      const int j = indxlm(l, m);
      for (int k = 1; k <= n; ++k) out(j, k) = Complex(0.0, 0.0);
      for (int lp = m; lp <= order_in; ++lp) {
        const int jp = indxlm(lp, m);
        if (active[jp - 1] == 0) continue;
        for (int k = 1; k <= n; ++k) out(j, k) += list[next++] * in(jp, k);
      }
    }
  }
}

// ampmove through the forms above: the Euler turn, then the turn by ω about (θ, φ), then the
// shift; θ, φ, ω return the Euler angles of the two turns. `coupling` as for translation_list.
inline void ampmove(const AmplitudeSet& in, int order, std::span<const int> mask,
                    std::span<const double> s, int n, double alpha, double beta, double gamma,
                    double& theta, double& phi, double& omega, const std::array<double, 3>& shift,
                    AmplitudeSet& out, std::vector<double>& coupling) {
  Matrix3 turn{}, axis_turn{}, total{}, onto_z{}, placed{};
  eulrot(alpha, beta, gamma, turn);
  axisrot(theta, phi, omega, axis_turn);
  matmat(3, 3, axis_turn, turn, total);
  double r = 0, theta_s = 0, phi_s = 0;
  car2sph(shift.data(), r, theta_s, phi_s);
  const std::vector<Complex> list = translation_list(order, mask, s, n, r, order, coupling);
  eulrot(0.0, theta_s, phi_s, onto_z);
  matmat(3, 3, onto_z, total, placed);
  double a = 0, b = 0, g = 0;
  eulget(placed, a, b, g);
  reference::almrot(in, order, n, a, b, g, out);
  AmplitudeSet along_z(order, n);
  reference::almshift(out, order, mask, n, along_z, order, list);
  reference::almrot(along_z, order, n, -phi_s, -theta_s, 0.0, out);
  eulget(total, theta, phi, omega);
}

// contactgraph's first cell search: cells of edge 2·d0 keyed and sorted, each cell compared
// with itself and the 13 following neighbours, found by binary search.
inline void contactgraph_sorted_cells(int nb, std::span<const int> ca_count,
                                      std::span<const double> xyz, double d0,
                                      ContactGraph& graph) {
  struct CellAtom {
    std::uint64_t cell;
    int body;
    std::array<double, 3> x;
  };
  constexpr int bias = 1 << 20;
  auto key = [](std::int64_t ix, std::int64_t iy, std::int64_t iz) {
    return (static_cast<std::uint64_t>(ix + bias) << 42) |
           (static_cast<std::uint64_t>(iy + bias) << 21) | static_cast<std::uint64_t>(iz + bias);
  };
  const double box = 2 * d0;
  double overlap = 0;
  std::vector<double> contact(static_cast<std::size_t>(nb) * nb, 0.0);
  auto add = [&](const CellAtom& p0, const CellAtom& q0) {
    if (p0.body == q0.body) return;
    const CellAtom& p = p0.body < q0.body ? p0 : q0;
    const CellAtom& q = p0.body < q0.body ? q0 : p0;
    const double dx = std::fabs(p.x[0] - q.x[0]), dy = std::fabs(p.x[1] - q.x[1]),
                 dz = std::fabs(p.x[2] - q.x[2]);
    if (dx >= box || dy >= box || dz >= box) return;
    const double v = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (v < d0) {
      overlap += 1 / std::max(v, 0.01) - 1 / d0;
    } else if (v < box) {
      contact[static_cast<std::size_t>(p.body) * nb + q.body] += 1 / v;
    }
  };
  std::vector<CellAtom> atoms;
  for (int b = 0; b < nb; ++b) {
    for (int i = 0; i < ca_count[b]; ++i) {
      const double* p = &xyz[3 * (static_cast<std::size_t>(b) * body_slot_atoms + i)];
      auto coordinate = [box](double x) {
        double c = std::floor(x / box);
        if (std::isnan(c)) c = 0;
        return static_cast<std::int64_t>(std::clamp(c, -bias + 2.0, bias - 2.0));
      };
      atoms.push_back(
          {key(coordinate(p[0]), coordinate(p[1]), coordinate(p[2])), b, {p[0], p[1], p[2]}});
    }
  }
  std::sort(atoms.begin(), atoms.end(),
            [](const CellAtom& x, const CellAtom& y) { return x.cell < y.cell; });
  constexpr std::array<std::array<int, 3>, 13> forward = {
      {{0, 0, 1}, {0, 1, -1}, {0, 1, 0}, {0, 1, 1}, {1, -1, -1}, {1, -1, 0}, {1, -1, 1},
       {1, 0, -1}, {1, 0, 0}, {1, 0, 1}, {1, 1, -1}, {1, 1, 0}, {1, 1, 1}}};
  constexpr std::uint64_t mask = (std::uint64_t{1} << 21) - 1;
  for (std::size_t start = 0; start < atoms.size();) {
    std::size_t end = start;
    while (end < atoms.size() && atoms[end].cell == atoms[start].cell) ++end;
    const std::uint64_t k = atoms[start].cell;
    const std::int64_t ix = static_cast<std::int64_t>(k >> 42) - bias,
                       iy = static_cast<std::int64_t>((k >> 21) & mask) - bias,
                       iz = static_cast<std::int64_t>(k & mask) - bias;
    for (std::size_t p = start; p < end; ++p)
      for (std::size_t q = p + 1; q < end; ++q) add(atoms[p], atoms[q]);
    for (const auto& o : forward) {
      const std::uint64_t other = key(ix + o[0], iy + o[1], iz + o[2]);
      auto first = std::lower_bound(atoms.begin() + static_cast<std::ptrdiff_t>(end), atoms.end(),
                                    other,
                                    [](const CellAtom& x, std::uint64_t c) { return x.cell < c; });
      for (auto q = first; q != atoms.end() && q->cell == other; ++q)
        for (std::size_t p = start; p < end; ++p) add(atoms[p], *q);
    }
    start = end;
  }
  graph.count.assign(nb, 0);
  graph.list.assign(nb, {});
  for (int a = 0; a < nb; ++a) {
    for (int b = a + 1; b < nb; ++b) {
      if (contact[static_cast<std::size_t>(a) * nb + b] <= 0.25) continue;
      graph.list[a].push_back(b + 1);
      graph.list[b].push_back(a + 1);
      ++graph.count[a], ++graph.count[b];
    }
  }
  graph.overlap = nb > 0 ? overlap / nb : 0.0;
  std::vector<int> label, zero_based;
  auto neighbours = [&](int i) -> const std::vector<int>& {
    zero_based.clear();
    for (int b : graph.list[i]) zero_based.push_back(b - 1);
    return zero_based;
  };
  detail::connected_components(
      nb, [](int) { return true; }, neighbours, label, graph.disconnectivity);
}

}  // namespace pelmo::reference
