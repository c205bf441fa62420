#!/usr/bin/python3
"""Independent truth for pairamp's answer lines 8-13 of the model bench, with numpy.

Reads the two bodies' rotation blocks (row by row) and centres and the six answer lines
(alpha, beta, gamma in degrees, then the shift). The angles must give, in the suite's z-y-z
convention R(a, b, g) = Rz(-a) Ry(-b) Rz(-g), the rotation R1^T R2 of body 2 in body 1's
frame, and the shift must be R1^T (c2 - c1), both within 1e-4.
Usage: relative_numpy.py parameters.txt ; exit status 0 when they agree.
"""
import sys

import numpy as np


def rz(t):
    c, s = np.cos(t), np.sin(t)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def ry(t):
    c, s = np.cos(t), np.sin(t)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def main():
    values = [float(w) for w in open(sys.argv[1]).read().split()]
    r1 = np.array(values[0:9]).reshape(3, 3)
    r2 = np.array(values[9:18]).reshape(3, 3)
    c1, c2 = np.array(values[18:21]), np.array(values[21:24])
    a, b, g = np.radians(values[24:27])
    shift = np.array(values[27:30])
    relative = r1.T @ r2
    turned = rz(-a) @ ry(-b) @ rz(-g)
    ok = np.allclose(turned, relative, atol=1e-4) and np.allclose(shift, r1.T @ (c2 - c1), atol=1e-4)
    if not ok:
        print("angles give\n", turned, "\nR1^T R2 is\n", relative, "\nshift", shift, "vs", r1.T @ (c2 - c1))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
