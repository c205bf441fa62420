// Gauss-Jordan elimination with full pivoting, as the two-body Refine driver inverts a body's
// 4 × 4 placement with it.
#pragma once

#include <span>

namespace pelmo::modelbench {

// The report of a singular matrix.
inline constexpr const char* singular_matrix_text = "singular matrix in gaussj";

// gaussj: solves A·X = B for the n × n matrix A (column by column, leading dimension np) and
// the n × m right-hand sides B (leading dimension mp), A replaced by its inverse and B by X.
// A singular A writes "singular matrix in gaussj" and the elimination goes on with the values
// as they stand (its entries then meaningless, possibly infinite); n is at most 50.
void gaussj(std::span<float> a, int n, int np, std::span<float> b, int m, int mp);

}  // namespace pelmo::modelbench
