// Principal-axes frames of point sets and the orientation table: the inertia tensor per point,
// its eigenvectors by Householder reduction and the implicit QL iteration, sorted by moment
// with a right-handed frame; the rotation of points into a frame; the rotation matrix from
// three angles about X, Y and Z; and the NSD of the moving set under every combination of
// reversed axes, sorted, as the start points of the minimisation.
#pragma once

#include <array>
#include <functional>
#include <span>

#include "discrepancy.hpp"       // for Signs
#include "point_sets.hpp"        // for Point
#include "sasdata/geometry.hpp"  // for Matrix3

namespace pelmo::superpose {

// The direction of the moment sort: the superposition programs put the largest moment first,
// the alignment routines the smallest.
enum class MomentOrder { descending, ascending };
// What the QL iteration does after 30 iterations on one eigenvalue: write its line and go on
// with the partial result, or go on silently.
enum class QlLimit { report, silent };

// Eigenvalues (d) and eigenvectors (columns of z) of a symmetric tridiagonal matrix by the QL
// iteration with implicit shifts; e holds the subdiagonal in e[1..n-1] on entry and is
// destroyed. Past 30 iterations for one eigenvalue " too many iterations on tqli" (QlLimit
// report) and the decomposition as far as it got. False when that happened.
bool tqli(std::span<double> d, std::span<double> e, int n, std::span<double> z, QlLimit limit);
// √(a² + b²) without overflow.
double pythag(double a, double b);
// Adds the inertia tensor per point of the (centred) points to m and replaces m by its
// eigenvectors (columns) and lambda by the eigenvalues in Å², unsorted.
void praxes(std::span<const Point> points, Matrix3& m, std::array<double, 3>& lambda,
            QlLimit limit = QlLimit::report);
// Sorts the moments (descending or ascending, a later index winning ties) with their columns
// and makes the frame right-handed by reversing column 3 when needed.
void eigsrt(Matrix3& m, std::array<double, 3>& lambda, MomentOrder order);
// Every point p becomes M·p (transposed < 1) or Mᵀ·p (transposed >= 1).
void rotxyz(std::span<Point> points, int transposed, const Matrix3& m);
// M = Rz(a3)·Ry(a2)·Rx(a1), angles in radians about the fixed axes.
void getmatrot(double a1, double a2, double a3, Matrix3& m);

// The orientation table: the sign triples tried, their distances sorted ascending with the
// entry numbers, and the cut count K.
struct OrientationTable {
  int count = 0;                   // 8, or 4 without enantiomorphs
  std::array<Signs, 8> signs{};    // by entry number 1..count (index 0..count-1)
  std::array<double, 8> sorted{};  // distances, ascending
  std::array<int, 8> entry{};      // 1-based entry number at each sorted position
  int cut = 0;                     // K: position of the first entry not below the mean

  // The signs at sorted position t (1-based).
  const Signs& signs_at(int t) const { return signs[entry[t - 1] - 1]; }
};

// True when the triple reverses an odd number of axes (a mirror image).
bool is_enantiomorph(const Signs& signs);
// Fills, evaluates (nsdflip), sorts and prints the table (without print, as below).
OrientationTable orientpdb8(std::span<const Point> a, double fa2, std::span<const Point> b,
                            double fb2, bool no_enantiomorphs, bool print = true);
// The same with another distance of each sign triple (a program with symmetry mates); without
// print, nothing goes to the console and no cut is marked (the clustering program's table).
OrientationTable orientation_table(bool no_enantiomorphs,
                                   const std::function<double(const Signs&)>& distance_of,
                                   bool print = true);

// The line after which the candidates end (45 dashes).
inline constexpr const char* table_cut_line = "---------------------------------------------";
inline constexpr const char* tqli_too_many = " too many iterations on tqli";

}  // namespace pelmo::superpose
