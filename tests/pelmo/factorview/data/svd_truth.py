# numpy.linalg.svd of the matrix in argv[1] (one row a line): writes argv[2] with the
# singular values on the first line and then |U| (the thin U, one row a line).
import sys

import numpy as np

a = np.loadtxt(sys.argv[1], ndmin=2)
u, s, _ = np.linalg.svd(a, full_matrices=False)
with open(sys.argv[2], "w") as out:
    out.write(" ".join(repr(float(v)) for v in s) + "\n")
    for row in np.abs(u):
        out.write(" ".join(repr(float(v)) for v in row) + "\n")
