# Reference solutions of non-negative least-squares systems by scipy.optimize.nnls.
# Input: per system a line "m n", then m lines of the n row values of A, then one line of b.
# Output: per system one line: the residual norm, then the n values of x (repr precision).
import sys

import numpy as np
from scipy.optimize import nnls


def systems(lines):
    at = 0
    while at < len(lines):
        m, n = map(int, lines[at].split())
        a = np.array([[float(v) for v in lines[at + 1 + i].split()] for i in range(m)])
        b = np.array([float(v) for v in lines[at + 1 + m].split()])
        at += m + 2
        yield a.reshape(m, n), b


def main(source, target):
    with open(source) as f:
        lines = [line for line in f.read().splitlines() if line.strip()]
    with open(target, "w") as out:
        for a, b in systems(lines):
            x, rnorm = nnls(a, b, maxiter=30 * a.shape[1])
            out.write(" ".join(repr(float(v)) for v in [rnorm, *x]) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
