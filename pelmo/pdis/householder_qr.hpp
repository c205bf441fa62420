// Householder reflections for the solver of pdis: one reflection made from a vector, and the QR
// factorisation of a tall column-major matrix in panels. The reflections of a panel are applied
// to the columns right of it together, as I - V T Vᵀ (the compact WY form of Schreiber and Van
// Loan, SIAM J. Sci. Stat. Comput. 10 (1989) 53), so the bulk of the work runs as small
// matrix products whose inner loops the compiler vectorises.
#pragma once

#include <span>
#include <vector>

namespace pelmo::pdis {

// Makes the Householder reflection I - τ v vᵀ (v[0] = 1 implied) that maps x[0..n) (elements
// stride apart) onto β e_1; x[1..n) receives v[1..n), x[0] receives β. Returns τ (0: nothing to
// reflect, x unchanged).
double make_reflection(double* x, int n, int stride = 1);

// x·y over n contiguous elements, summed in eight running parts.
double dot_product(const double* x, const double* y, int n);

// Euclidean norm scaled by the largest magnitude; 0 for a zero vector, at most 1e30.
double ptimr1(const double* x, int n, int stride = 1);

// What the panels need besides the matrix; kept between calls so that no array is allocated
// again for a matrix of the same size.
struct QrPanels {
  std::vector<double> v_rows;  // the panel's reflections, row by row (unit diagonal, zeros above)
  std::vector<double> v_columns;  // the same, column by column
  std::vector<double> t;          // the triangular factor T of the panel
  std::vector<double> w;          // Vᵀ C for the columns being updated
};

// The reflections of a panel have at most this many columns.
inline constexpr int qr_panel_width = 16;

// QR of the m × n column-major matrix a (m ≥ n, leading dimension m): R on and above the
// diagonal, the reflection vectors below it (v[0] = 1 implied), τ_k in tau[k]. panel_width
// (1..qr_panel_width) is the number of reflections applied together; 1 applies each reflection
// alone to the whole matrix.
void householder_qr(std::span<double> a, int m, int n, std::span<double> tau, QrPanels& panels,
                    int panel_width = qr_panel_width);

}  // namespace pelmo::pdis
