#!/usr/bin/python3
"""Curves of known bodies from sasmodels for the bodyfit tests of the low-angle rows, the first
point of the command line and the scale of the error column.

usage: checked_bodies.py <output directory> [ellipsoid draws]
Each file: a title line, then s, I and sigma (s in 1/A, sasmodels' absolute unit, Gaussian noise
from numpy with a fixed seed per curve, sigma the noise level times |I| unless said otherwise).
- ell<k>.dat, k = 0 .. draws-1 (20 by default): the prolate ellipsoid of revolution of polar
  semi-axis 113.9 A and equatorial semi-axis 75.9 A on 300 points s = 0.002 .. 0.35, 5 % noise,
  one noise draw each.
- tube.dat and tube-far.dat: the hollow cylinder of outer radius 30 A, inner radius 25 A and
  height 200 A on 150 points s = 0.002 .. 0.3, 1 % noise, two noise draws; on the second guinfit
  finds its interval far out.
- cyl35x70-whole.dat: the cylinder R 35 A, H 70 A on 200 points s = 0.002 .. 0.3, 1 % noise,
  whose first 15 rows are parasitic (a beam-stop shadow: the intensity times (k/16)^2 in row k);
  cyl35x70-cut.dat holds its rows 16 .. 200 alone. prolate22x70-whole.dat: the ellipsoid of
  revolution of equatorial semi-axis 22 A and polar semi-axis 70 A on 200 points s = 0.002 ..
  0.3, 1 % noise; prolate22x70-cut.dat its rows 3 .. 200.
- <body>-sigma<f>.dat: the disc R 60 A, H 20 A, the cylinder R 35 A, H 70 A and the
  parallelepiped 20 x 40 x 100 A on 150 points s = 0.002 .. 0.3 with 1 % noise, the sigma
  column f times 1 % of |I| for f = 0.3, 1, 3 and 10 (the intensities the same).
"""
import os
import sys

os.environ["SAS_OPENCL"] = "none"  # sasmodels on the CPU

import numpy as np
from sasmodels.core import load_model
from sasmodels.direct_model import call_kernel

MODELS = {}


def curve(name, q, pars):
    if name not in MODELS:
        MODELS[name] = load_model(name, dtype="double", platform="dll")
    values = dict(scale=1.0, background=0.0, sld=1.0, sld_solvent=0.0)
    values.update(pars)
    return call_kernel(MODELS[name].make_kernel([q]), values)


def write(path, title, q, intensity, sigma):
    with open(path, "w") as f:
        f.write(title + "\n")
        for s, i, e in zip(q, intensity, sigma):
            f.write("%.8e %.8e %.8e\n" % (s, i, e))


def noisy(intensity, level, seed):
    return intensity * (1 + level * np.random.default_rng(seed).standard_normal(intensity.size))


SIGMA_BODIES = [
    ("disc60x20", "cylinder", dict(radius=60.0, length=20.0), 41),
    ("cyl35x70", "cylinder", dict(radius=35.0, length=70.0), 42),
    ("prism20x40x100", "parallelepiped", dict(length_a=20.0, length_b=40.0, length_c=100.0), 43),
]
SIGMA_FACTORS = [("0.3", 0.3), ("1", 1.0), ("3", 3.0), ("10", 10.0)]


def main():
    out = sys.argv[1]
    draws = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    q = np.linspace(0.002, 0.35, 300)
    ellipsoid = curve("ellipsoid", q, dict(radius_polar=113.9, radius_equatorial=75.9))
    for k in range(draws):
        i = noisy(ellipsoid, 0.05, 1000 + k)
        write(os.path.join(out, "ell%d.dat" % k), "ellipsoid 75.9/113.9, 5 % noise", q, i,
              0.05 * abs(i))
    q = np.linspace(0.002, 0.3, 150)
    # radius is the inner radius, thickness the wall, length the full height.
    tube = curve("hollow_cylinder", q, dict(radius=25.0, thickness=5.0, length=200.0))
    for word, seed in [("tube", 31), ("tube-far", 62)]:
        i = noisy(tube, 0.01, seed)
        write(os.path.join(out, word + ".dat"), "hollow cylinder 30/25/200, 1 % noise", q, i,
              0.01 * abs(i))
    q = np.linspace(0.002, 0.3, 200)
    for word, name, pars, first, seed in [
            ("cyl35x70", "cylinder", dict(radius=35.0, length=70.0), 16, 32),
            ("prolate22x70", "ellipsoid", dict(radius_equatorial=22.0, radius_polar=70.0), 3, 33)]:
        i = noisy(curve(name, q, pars), 0.01, seed)
        if word == "cyl35x70":
            i[:first - 1] *= (np.arange(1, first) / 16.0) ** 2
        write(os.path.join(out, word + "-whole.dat"), word, q, i, 0.01 * abs(i))
        write(os.path.join(out, word + "-cut.dat"), word + " from row %d" % first,
              q[first - 1:], i[first - 1:], 0.01 * abs(i[first - 1:]))
    q = np.linspace(0.002, 0.3, 150)
    for word, name, pars, seed in SIGMA_BODIES:
        i = noisy(curve(name, q, pars), 0.01, seed)
        for suffix, factor in SIGMA_FACTORS:
            write(os.path.join(out, "%s-sigma%s.dat" % (word, suffix)), word, q, i,
                  factor * 0.01 * abs(i))


if __name__ == "__main__":
    main()
