#!/usr/bin/python3
"""The ellipsoid envelope of the hullgen tests, by numpy quadrature, and the check of the body
file hullgen makes of it with Python's struct.

usage: ellipsoid_envelope.py write <dir>   writes ellipsoid.flm: f_lm = integral of r Y*_lm over
                                           the sphere (Gauss-Legendre 96 in cos theta, 192
                                           azimuths), L = 20, S = 1, for the ellipsoid of
                                           semi-axes 20, 25, 35 A
       ellipsoid_envelope.py check <dir> <pelmo>
                                           reads ellipsoid.sld and checks its layout (7688
                                           bytes, 80, title, companion <pelmo>fib14.ph, NUL and
                                           blanks, 4 S, zeros, 611 points) and that every point
                                           lies within 1 % of the ellipsoid along its direction
"""
import os
import struct
import sys

import numpy as np
from scipy.special import sph_harm

A, B, C = 20.0, 25.0, 35.0
L = 20
TITLE = "Ellipsoid 20 25 35 by numpy quadrature"


def radius(ct, phi):
    st = np.sqrt(1 - ct * ct)
    return 1 / np.sqrt((st * np.cos(phi) / A) ** 2 + (st * np.sin(phi) / B) ** 2 + (ct / C) ** 2)


def write(out):
    x, w = np.polynomial.legendre.leggauss(96)
    phi = np.arange(192) * 2 * np.pi / 192
    ct, ph = np.meshgrid(x, phi, indexing="ij")
    weight = np.outer(w, np.full(192, 2 * np.pi / 192))
    r = radius(ct, ph)
    lines = []
    for l in range(L + 1):
        for m in range(l + 1):
            y = sph_harm(m, l, ph, np.arccos(ct))  # scipy: (order, degree, azimuth, polar)
            f = np.sum(weight * r * np.conj(y))
            lines.append("%5d%5d%15.6f%15.6f%5d%5d" % (l, m, f.real, f.imag, 1, 1 if m else 0))
    with open(os.path.join(out, "ellipsoid.flm"), "w") as fh:
        fh.write(TITLE + "\n")
        fh.write("%5d%5d%5d%15.6f\n" % (41, L, len(lines), 1.0))
        fh.write("\n".join(lines) + "\n")


def check(out, pelmo):
    data = open(os.path.join(out, "ellipsoid.sld"), "rb").read()
    problems = []
    if len(data) != 7688:
        problems.append("size %d" % len(data))
    if struct.unpack("<h", data[0:2])[0] != 80:
        problems.append("title length")
    if data[2:82] != TITLE.ljust(80).encode():
        problems.append("title %r" % data[2:82])
    companion = (pelmo + "fib14.ph").encode() + b"\0"
    if data[82:338] != companion.ljust(256, b" "):
        problems.append("companion %r" % data[82:338])
    if struct.unpack("<4f", data[338:354]) != (4.0, 0.0, 0.0, 0.0):
        problems.append("reals %r" % (struct.unpack("<4f", data[338:354]),))
    count = struct.unpack("<h", data[354:356])[0]
    if count != 611:
        problems.append("count %d" % count)
    worst = 0.0
    for k in range(count):
        p = np.array(struct.unpack("<3f", data[356 + 12 * k:368 + 12 * k]))
        rho = np.linalg.norm(p)
        truth = radius(p[2] / rho, np.arctan2(p[1], p[0]))
        worst = max(worst, abs(rho / truth - 1))
    if worst > 0.01:
        problems.append("radius off by %.4f" % worst)
    print("worst relative radius error %.6f" % worst)
    if problems:
        print("; ".join(problems))
        sys.exit(1)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    else:
        check(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else "")
