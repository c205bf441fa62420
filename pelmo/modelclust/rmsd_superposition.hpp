// Least-squares superposition of two atomic models over paired atoms by Kearsley's quaternion
// method (Acta Cryst. A45 (1989) 208): the smallest eigenvalue of a 4 × 4 symmetric matrix is
// the least sum of squared deviations and its eigenvector the rotation. The cyclic Jacobi
// eigensolver and the descending sort; rmsdsup reads, fits and writes the moved model.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "point_sets.hpp"  // for Point

namespace pelmo::modelclust {

using superpose::Point;

// The most atoms a model contributes to the fit.
inline constexpr int atom_capacity = 50000;

inline constexpr const char* jacobi_limit = "50 iterations should never happen";
inline constexpr const char* reference_problem = "Problems in the reference input file";
inline constexpr const char* moving_problem = "Problems in the \"to be tranformed\" input file";

// Eigenvalues d and eigenvectors (columns of v, row-major np × np) of the symmetric n × n matrix
// a (row-major np × np, overwritten) by cyclic Jacobi sweeps; nrot counts the rotations. After
// 50 sweeps the message goes to the console and what was reached is returned.
void jacobi(std::span<double> a, int n, int np, std::span<double> d, std::span<double> v,
            int& nrot);
// Sorts the eigenvalues descending (the later one first on ties) with their columns of v.
void eigsrt(std::span<double> d, std::span<double> v, int n, int np);

// R (3 × 3 column by column) and T with R·b + T ≈ a over the flagged atoms among the first n,
// and the RMSD of that fit in Å.
void quatfit(std::span<const Point> a, std::span<const Point> b, std::span<const int> flags, int n,
             std::array<double, 9>& r, std::array<double, 3>& t, double& rmsd);

// The base name of a model file: the name without the extension after the last "." of its
// file-name part (a.pdb gives a, run.1.pdb gives run.1, dir.x/m gives dir.x/m).
std::string model_base_name(std::string_view file_name);

// Superimposes the moving model onto the reference (atom selection 0 all atoms, otherwise the
// CA and P atoms), writes the moved model to its base + "r.pdb" (or to `output` when given) and
// returns the RMSD in Å.
double rmsdsup(std::string_view reference_file, std::string_view moving_file, int selection,
               const std::string& output = {});

}  // namespace pelmo::modelclust
