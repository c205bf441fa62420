// Inertia frames, their rotation and the orientation table. The eigenproblem is the Householder
// reduction of the library (f01tdr1) followed by the implicit QL iteration (Bowdler, Martin,
// Reinsch and Wilkinson, Handbook for Automatic Computation II/3, in the tqli form of Numerical
// Recipes).
#include "principal_axes.hpp"

#include <cmath>
#include <vector>

#include "num/eigen.hpp"    // for f01tdr1
#include "num/sorting.hpp"  // for sort2
#include "sys/format.hpp"   // for write_list_directed
#include "sys/units.hpp"    // for write_line

namespace pelmo::superpose {
namespace {

constexpr int most_ql_iterations = 30;

// Storage is column by column, so (2, 3) is m[3 * 2 + 1] = m[7]. tqli relies on this layout when
// it rotates whole columns of z.
double& at(Matrix3& m, int i, int j) { return m[3 * (j - 1) + i - 1]; }  // 1-based (i, j)
double at(const Matrix3& m, int i, int j) { return m[3 * (j - 1) + i - 1]; }

void swap_columns(Matrix3& m, int a, int b) {
  for (int i = 1; i <= 3; ++i) std::swap(at(m, i, a), at(m, i, b));
}

// The 8 triples in entry order, and the 4 without an odd number of reversals.
constexpr std::array<Signs, 8> all_signs = {{{1, 1, 1},
                                             {1, 1, -1},
                                             {1, -1, 1},
                                             {1, -1, -1},
                                             {-1, 1, 1},
                                             {-1, 1, -1},
                                             {-1, -1, 1},
                                             {-1, -1, -1}}};
constexpr std::array<Signs, 4> proper_signs = {{{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}}};

}  // namespace

// The larger magnitude is factored out so that squaring cannot overflow early: for 3 and 4 it
// computes 4 * sqrt(1 + 0.75 * 0.75) = 5. Two zeros return 0 instead of dividing 0 by 0.
double pythag(double a, double b) {
  const double absa = std::abs(a), absb = std::abs(b);
  if (absa > absb) return absa * std::sqrt(1 + (absb / absa) * (absb / absa));
  return absb == 0 ? 0.0 : absb * std::sqrt(1 + (absa / absb) * (absa / absb));
}

// On entry d holds the diagonal, e[1] to e[n - 1] the subdiagonal, and z the transformation that
// led to this tridiagonal form. On convergence d holds the eigenvalues, unsorted, and column k of
// z, starting at z[k * n], the eigenvector of d[k]; e is destroyed.
bool tqli(std::span<double> d, std::span<double> e, int n, std::span<double> z, QlLimit limit) {
  bool converged = true;
  // After the shift e[i] couples d[i] and d[i + 1]; for n = 3 the entries become e[1], e[2], 0.
  for (int i = 1; i < n; ++i) e[i - 1] = e[i];
  e[n - 1] = 0;
  for (int l = 0; l < n; ++l) {
    int iterations = 0;
    int m = l;
    do {
      // Finds the end m of the unsplit block starting at l. An e[m] counts as zero when adding it
      // to its diagonal neighbours changes nothing in double precision, so no separate tolerance
      // is needed. With m == l, d[l] is finished.
      for (m = l; m < n - 1; ++m) {
        const double dd = std::abs(d[m]) + std::abs(d[m + 1]);
        if (std::abs(e[m]) + dd == dd) break;
      }
      if (m == l) break;
      // Thirty sweeps are allowed for each l. The break leaves only this eigenvalue unfinished;
      // the loop over l goes on with the next one.
      if (iterations++ == most_ql_iterations) {
        // Going on with what the iteration reached: a pause here would take the next line of
        // an answer file as its reply.
        if (limit == QlLimit::report) write_line(console_output_unit, tqli_too_many);
        converged = false;
        break;
      }
      // The shift is the eigenvalue of the leading 2 by 2 block nearer to d[l]. With d[l] = d[l +
      // 1] = 2 and e[l] = 1, g is 0 and r is 1, so the shift is 2 - 1 = 1, one of the eigenvalues
      // 1 and 3. copysign gives both terms of the divisor the same sign, so they cannot cancel.
      double g = (d[l + 1] - d[l]) / (2 * e[l]);
      double r = pythag(g, 1.0);
      g = d[m] - d[l] + e[l] / (g + std::copysign(r, g));
      double s = 1, c = 1, p = 0;
      int i = m - 1;
      // Plane rotations run from the bottom of the block up to l, each one moving the element that
      // breaks the tridiagonal form one row higher.
      for (; i >= l; --i) {
        double f = s * e[i];
        const double b = c * e[i];
        e[i + 1] = r = pythag(f, g);
        // With r zero the rotation below would divide by zero. The pending p is taken off d[i + 1]
        // and the block is split at m, after which the search for m starts again.
        if (r == 0) {
          d[i + 1] -= p;
          e[m] = 0;
          break;
        }
        s = f / r;
        c = g / r;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2 * c * b;
        d[i + 1] = g + (p = s * r);
        g = c * r - b;
        // The same rotation is applied to columns i and i + 1 of z, which keeps them in step with
        // d.
        for (int k = 0; k < n; ++k) {
          f = z[(i + 1) * n + k];
          z[(i + 1) * n + k] = s * z[i * n + k] + c * f;
          z[i * n + k] = c * z[i * n + k] - s * f;
        }
      }
      // r is reused inside the loop and may be zero after a complete sweep, so i >= l is what
      // shows an early exit. The continue goes to the loop test, where m still differs from l, and
      // so starts another sweep.
      if (r == 0 && i >= l) continue;
      d[l] -= p;
      e[l] = g;
      e[m] = 0;
    } while (m != l);
  }
  return converged;
}

// Moments are taken about the origin with equal weights, so the points must already be centred,
// and there must be at least one. For (1, 0, 0) and (-1, 0, 0) the diagonal terms are 0, 1 and 1.
void praxes(std::span<const Point> points, Matrix3& m, std::array<double, 3>& lambda,
            QlLimit limit) {
  double ixx = 0, iyy = 0, izz = 0, ixy = 0, ixz = 0, iyz = 0;
  for (const Point& p : points) {
    ixx += p[1] * p[1] + p[2] * p[2];
    iyy += p[0] * p[0] + p[2] * p[2];
    izz += p[0] * p[0] + p[1] * p[1];
    ixy -= p[0] * p[1];
    ixz -= p[0] * p[2];
    iyz -= p[1] * p[2];
  }
  const double n = static_cast<double>(points.size());
  // The means are added to what m holds, so its diagonal and upper triangle must be zero on entry
  // to get the tensor alone.
  at(m, 1, 1) += ixx / n;
  at(m, 2, 2) += iyy / n;
  at(m, 3, 3) += izz / n;
  at(m, 1, 2) += ixy / n;
  at(m, 1, 3) += ixz / n;
  at(m, 2, 3) += iyz / n;
  at(m, 2, 1) = at(m, 1, 2);
  at(m, 3, 1) = at(m, 1, 3);
  at(m, 3, 2) = at(m, 2, 3);
  std::array<double, 3> e{};
  int ifail = 0;
  f01tdr1(m, lambda, e, 3, 3, ifail);
  tqli(lambda, e, 3, m, limit);
}

// A selection sort that moves each eigenvector column with its moment. Ties take the later index:
// descending 2, 2, 1 exchanges the first two columns although the values look unchanged.
void eigsrt(Matrix3& m, std::array<double, 3>& lambda, MomentOrder order) {
  for (int i = 0; i < 2; ++i) {
    int k = i;
    for (int j = i + 1; j < 3; ++j) {
      const bool better =
          order == MomentOrder::descending ? lambda[j] >= lambda[k] : lambda[j] <= lambda[k];
      if (better) k = j;
    }
    if (k != i) {
      std::swap(lambda[i], lambda[k]);
      swap_columns(m, i + 1, k + 1);
    }
  }
  // Right-handed: column 3 along column 1 × column 2, judged on its first clear component.
  const std::array<double, 3> w = {at(m, 2, 1) * at(m, 3, 2) - at(m, 3, 1) * at(m, 2, 2),
                                   at(m, 3, 1) * at(m, 1, 2) - at(m, 1, 1) * at(m, 3, 2),
                                   at(m, 1, 1) * at(m, 2, 2) - at(m, 2, 1) * at(m, 1, 2)};
  // This has to follow the sort, since each column exchange reverses the handedness. For
  // orthonormal columns, column 3 is w or -w, so one component clear of rounding noise settles the
  // sign.
  for (int k = 1; k <= 3; ++k) {
    if (std::abs(at(m, k, 3)) > 1e-11) {
      if (at(m, k, 3) * w[k - 1] < 0) {
        for (int i = 1; i <= 3; ++i) at(m, i, 3) = -at(m, i, 3);
      }
      break;
    }
  }
}

// With transposed >= 1 the transpose is applied, which for a rotation matrix undoes the plain
// call. If the columns of m are principal axes, the transposed form gives coordinates along those
// axes.
void rotxyz(std::span<Point> points, int transposed, const Matrix3& m) {
  for (Point& p : points) {
    // The copy is needed because p is overwritten while later components still use the old
    // coordinates.
    const Point q = p;
    for (int i = 1; i <= 3; ++i) {
      double sum = 0;
      for (int j = 1; j <= 3; ++j) sum += (transposed >= 1 ? at(m, j, i) : at(m, i, j)) * q[j - 1];
      p[i - 1] = sum;
    }
  }
}

// The entries are listed column by column. Applied by rotxyz untransposed, the matrix turns about
// x by a1, then y by a2, then z by a3; with only a3 = 90 degrees, (1, 0, 0) goes to (0, 1, 0).
void getmatrot(double a1, double a2, double a3, Matrix3& m) {
  const double c1 = std::cos(a1), s1 = std::sin(a1), c2 = std::cos(a2), s2 = std::sin(a2);
  const double c3 = std::cos(a3), s3 = std::sin(a3);
  m = {c2 * c3,
       c2 * s3,
       -s2,
       s1 * s2 * c3 - c1 * s3,
       c1 * c3 + s1 * s2 * s3,
       s1 * c2,
       c1 * s2 * c3 + s1 * s3,
       c1 * s2 * s3 - s1 * c3,
       c1 * c2};
}

bool is_enantiomorph(const Signs& signs) { return signs[0] * signs[1] * signs[2] < 0; }

OrientationTable orientpdb8(std::span<const Point> a, double fa2, std::span<const Point> b,
                            double fb2, bool no_enantiomorphs, bool print) {
  // nsdflip on the grid: the reflected copy gives the same distances, computed the same way.
  NsdEvaluator evaluate(a, fa2, fb2);
  std::vector<Point> reflected(b.begin(), b.end());
  return orientation_table(no_enantiomorphs, [&](const Signs& signs) {
    for (std::size_t i = 0; i < b.size(); ++i) {
      for (int k = 0; k < 3; ++k) reflected[i][k] = signs[k] * b[i][k];
    }
    return evaluate(reflected);
  }, print);
}

OrientationTable orientation_table(bool no_enantiomorphs,
                                   const std::function<double(const Signs&)>& distance_of,
                                   bool print) {
  OrientationTable table;
  table.count = no_enantiomorphs ? 4 : 8;
  for (int e = 0; e < table.count; ++e) {
    table.signs[e] = no_enantiomorphs ? proper_signs[e] : all_signs[e];
  }
  std::array<double, 8> distances{}, entries{};
  double mean = 0;
  for (int e = 0; e < table.count; ++e) {
    distances[e] = distance_of(table.signs[e]);
    // Entry numbers are 1-based and held as doubles so that sort2 can carry them along with the
    // distances.
    entries[e] = e + 1;
    mean += distances[e];
  }
  mean /= table.count;
  sort2(std::span(distances).first(table.count), std::span(entries).first(table.count));
  if (!print) {
    for (int t = 0; t < table.count; ++t) {
      table.sorted[t] = distances[t];
      table.entry[t] = static_cast<int>(entries[t]);
    }
    return table;
  }
  write_line(console_output_unit, "");
  write_line(console_output_unit, " Principal axes orientation table");
  write_line(console_output_unit, "");
  write_line(console_output_unit, "   Distance                       Orientation");
  write_line(console_output_unit, "");
  for (int t = 0; t < table.count; ++t) {
    table.sorted[t] = distances[t];
    table.entry[t] = static_cast<int>(entries[t]);
    // table.signs stays in entry order, so a sorted row finds its signs through its entry number,
    // less one.
    const Signs& s = table.signs[table.entry[t] - 1];
    write_list_directed(console_output_unit, {distances[t], s[0], s[1], s[2]});
    // The cut is the 1-based number of the first row not below the mean, and its line follows that
    // row: for 1, 2, 3, 6 the mean is 3 and the cut is 3. The negated test also stops at a NaN.
    if (table.cut == 0 && !(distances[t] < mean)) {
      write_line(console_output_unit, table_cut_line);
      table.cut = t + 1;
    }
  }
  return table;
}

}  // namespace pelmo::superpose
