# Times scipy.optimize.nnls over the whole pool of benchmarks/pelmo/poolselect/
# curve_set_search_bench.cpp (10 000 curves of 51 points, 400 data points, the pool interpolated
# onto the data's s with a constant column), the peer of a poolselect job: the non-negative
# weights of every pool curve at once instead of a genetic search for sets of 20 curves.
# Prints the median of repeated runs in seconds and the fit's chi.
import timeit

import numpy as np
from scipy.optimize import nnls


def default_problem():
    s_pool = 0.3 * np.arange(51) / 50
    rg = 10.0 + 40.0 * np.arange(10000) / 10000.0
    pool = np.exp(-np.outer(rg * rg, s_pool * s_pool) / 3.0) + 1e-3
    s = 0.001 + 0.299 * np.arange(400) / 399
    intensity = (np.exp(-s * s * 400.0 / 3) + np.exp(-s * s * 900.0 / 3)) / 2 + 1e-3
    sigma = 0.01 * intensity
    columns = np.array([np.interp(s, s_pool, curve) for curve in pool] + [np.ones_like(s)]).T
    return columns / sigma[:, None], intensity / sigma


a, b = default_problem()
runs = timeit.repeat(lambda: nnls(a, b), number=1, repeat=5)
weights, residual = nnls(a, b)
chi = residual / np.sqrt(len(b) - 1)
print(f"scipy nnls {a.shape[0]} x {a.shape[1]}: median {np.median(runs):.3f} s, "
      f"{np.count_nonzero(weights)} curves, chi {chi:.4f}")
