#!/usr/bin/python3
"""Curves of known bodies from sasmodels for the bodyfit fit tests: the cylinders R 15 A,
H 120 A and R 40 A, H 50 A, the hollow cylinder of outer radius 30 A, inner radius 18 A and
height 110 A, the hollow sphere of outer radius 55.7 A and inner radius 35.7 A, and an
elongated and a flattened member (and a general one) of the ellipsoid, the ellipsoid of
revolution, the elliptic cylinder and the parallelepiped.

usage: independent_bodies.py <output directory>
Each file: a title line, then s, I and sigma on 150 points s = 0.002 .. 0.3 1/A; I scaled to
1e6 at the first point, with 1 % Gaussian noise (numpy, a fixed seed per curve). The second
R 40 A cylinder, cylinder40b.dat, is the first one times 1 + 1e-7.
"""
import os
import sys

os.environ["SAS_OPENCL"] = "none"  # sasmodels on the CPU

import numpy as np
from sasmodels.core import load_model
from sasmodels.direct_model import call_kernel

# (file, sasmodels model, parameters, noise seed)
CURVES = [
    ("cylinder15", "cylinder", dict(radius=15.0, length=120.0), 9),
    ("cylinder40", "cylinder", dict(radius=40.0, length=50.0), 1),
    ("hollowcyl", "hollow_cylinder", dict(radius=18.0, thickness=12.0, length=110.0), 4),
    # vesicle: sld is the shell's, sld_solvent that of the core and the outside alike.
    ("hollowsph", "vesicle", dict(radius=35.7, thickness=20.0, volfraction=1.0), 1),
    # Semi-axes in any order: the orientational average does not tell them apart.
    ("triaxial", "triaxial_ellipsoid",
     dict(radius_equat_minor=20.0, radius_equat_major=30.0, radius_polar=50.0), 2),
    ("triaxialflat", "triaxial_ellipsoid",
     dict(radius_equat_minor=12.0, radius_equat_major=40.0, radius_polar=50.0), 3),
    ("triaxiallong", "triaxial_ellipsoid",
     dict(radius_equat_minor=18.0, radius_equat_major=25.0, radius_polar=80.0), 13),
    ("prolate", "ellipsoid", dict(radius_equatorial=20.0, radius_polar=60.0), 5),
    ("oblate", "ellipsoid", dict(radius_equatorial=50.0, radius_polar=15.0), 6),
    # radius_minor and radius_major = axis_ratio * radius_minor are the cross-section's
    # semi-axes, length the full height.
    ("ellcyllong", "elliptical_cylinder", dict(radius_minor=15.0, axis_ratio=2.0, length=120.0), 7),
    ("ellcylflat", "elliptical_cylinder", dict(radius_minor=30.0, axis_ratio=1.5, length=20.0), 8),
    # Full side lengths.
    ("prism", "parallelepiped", dict(length_a=20.0, length_b=40.0, length_c=60.0), 10),
    ("prismflat", "parallelepiped", dict(length_a=70.0, length_b=60.0, length_c=12.0), 11),
    ("prismlong", "parallelepiped", dict(length_a=30.0, length_b=45.0, length_c=160.0), 12),
]


def write(path, title, q, intensity):
    with open(path, "w") as f:
        f.write(title + "\n")
        for s, i in zip(q, intensity):
            f.write("%.8e %.8e %.8e\n" % (s, i, 0.01 * abs(i)))


def main():
    out = sys.argv[1]
    q = np.linspace(0.002, 0.3, 150)
    for word, name, pars, seed in CURVES:
        model = load_model(name, dtype="double")
        values = dict(scale=1.0, background=0.0, sld=1.0, sld_solvent=0.0)
        values.update(pars)
        intensity = call_kernel(model.make_kernel([q]), values)
        intensity *= 1.0e6 / intensity[0]
        rng = np.random.default_rng(seed)
        noisy = intensity * (1 + 0.01 * rng.standard_normal(q.size))
        write(os.path.join(out, word + ".dat"), "%s %s (sasmodels, 1 %% noise)" % (name, pars),
              q, noisy)
        if word == "cylinder40":
            write(os.path.join(out, "cylinder40b.dat"), "the same times 1 + 1e-7", q,
                  noisy * (1 + 1e-7))


if __name__ == "__main__":
    main()
