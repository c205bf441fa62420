# Times scipy.optimize.nnls on the weighted sphere systems of
# benchmarks/libpelmo/num/nonnegative_least_squares_bench.cpp (500 x 4 and 5000 x 50), for the
# side-by-side comparison with f04nnls1: the median of repeated runs in microseconds.
import timeit

import numpy as np
from scipy.optimize import nnls


def sphere_system(m, n):
    q = 0.01 + 0.49 * np.arange(m) / (m - 1)
    radii = 10.0 + 50.0 * np.arange(n) / max(1, n - 1)
    x = np.outer(q, radii)
    f = 3 * (np.sin(x) - x * np.cos(x)) / x**3
    a = radii**3 * f * f
    b = a[:, ::2].sum(axis=1)
    sigma = 0.01 * b
    return a / sigma[:, None], b / sigma


for m, n in ((500, 4), (5000, 50)):
    a, b = sphere_system(m, n)
    runs = timeit.repeat(lambda: nnls(a, b, maxiter=30 * n), number=1, repeat=51 if n < 10 else 11)
    print(f"scipy nnls {m} x {n}: median {np.median(runs) * 1e6:.1f} us")
