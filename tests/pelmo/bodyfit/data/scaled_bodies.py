#!/usr/bin/python3
"""Curves of known bodies from sasmodels for the bodyfit tests of units and scales.

usage: scaled_bodies.py <output directory>
The bodies: the cylinders R 15 A, H 120 A; R 25 A, H 25 A; R 60 A, H 20 A; the hollow cylinders
of outer radius 30 A, inner 18 A, height 110 A and outer 50 A, inner 40 A, height 60 A; the
hollow spheres of outer and inner radius 50/36 A, 80/60 A and 40/10 A; the oblate ellipsoid of
revolution of equatorial semi-axis 60 A and polar semi-axis 20 A. Each on 150 points
q = 0.002 .. 0.3 1/A, in sasmodels' absolute unit (1/cm, contrast 1e-6/A^2) with 1 % Gaussian
noise (numpy, a fixed seed per body), written with sigma = 1 % of |I| at three intensity
scales: <body>-small.dat (times 1e-5), <body>-unit.dat (times 1) and <body>-large.dat
(times 1e2); and once more with 3 % noise (another seed) at scale 1, <body>-noisy.dat, sigma
3 % of |I|. The hollow sphere 50/36 and the hollow cylinder 50/40/60 are written once more at
scale 1 with s in the unit of each angular unit code of bodyfit, s = q / factor:
<body>-code<k>.dat for k = 1 .. 4 and the factors 1.0, 0.1, 6.2831852, 0.62831852.
Each file: a title line, then s, I and sigma.
"""
import os
import sys

os.environ["SAS_OPENCL"] = "none"  # sasmodels on the CPU

import numpy as np
from sasmodels.core import load_model
from sasmodels.direct_model import call_kernel

sys.dont_write_bytecode = True  # nothing left beside the scripts
from independent_bodies import write  # title, then s, I and sigma = 1 % of |I|

# (file stem, sasmodels model, parameters, noise seed)
BODIES = [
    ("cyl15x120", "cylinder", dict(radius=15.0, length=120.0), 21),
    ("cyl25x25", "cylinder", dict(radius=25.0, length=25.0), 22),
    ("cyl60x20", "cylinder", dict(radius=60.0, length=20.0), 23),
    # radius is the inner radius, thickness the wall, length the full height.
    ("hcyl30x18x110", "hollow_cylinder", dict(radius=18.0, thickness=12.0, length=110.0), 24),
    ("hcyl50x40x60", "hollow_cylinder", dict(radius=40.0, thickness=10.0, length=60.0), 25),
    # vesicle: radius is the inner radius; the core and the outside are solvent.
    ("hsph50x36", "vesicle", dict(radius=36.0, thickness=14.0, volfraction=1.0), 26),
    ("hsph80x60", "vesicle", dict(radius=60.0, thickness=20.0, volfraction=1.0), 27),
    ("hsph40x10", "vesicle", dict(radius=10.0, thickness=30.0, volfraction=1.0), 28),
    ("oblate60x20", "ellipsoid", dict(radius_equatorial=60.0, radius_polar=20.0), 29),
]
SCALES = [("small", 1.0e-5), ("unit", 1.0), ("large", 1.0e2)]
UNIT_FACTORS = [1.0, 0.1, 6.2831852, 0.62831852]
UNIT_BODIES = ["hsph50x36", "hcyl50x40x60"]


def write_noisy(path, title, q, intensity):
    with open(path, "w") as f:
        f.write(title + "\n")
        for s, i in zip(q, intensity):
            f.write("%.8e %.8e %.8e\n" % (s, i, 0.03 * abs(i)))


def main():
    out = sys.argv[1]
    q = np.linspace(0.002, 0.3, 150)
    for word, name, pars, seed in BODIES:
        model = load_model(name, dtype="double", platform="dll")
        values = dict(scale=1.0, background=0.0, sld=1.0, sld_solvent=0.0)
        values.update(pars)
        intensity = call_kernel(model.make_kernel([q]), values)
        rng = np.random.default_rng(seed)
        noisy = intensity * (1 + 0.01 * rng.standard_normal(q.size))
        title = "%s %s (sasmodels, 1 %% noise)" % (name, pars)
        for suffix, scale in SCALES:
            write(os.path.join(out, "%s-%s.dat" % (word, suffix)), title, q, noisy * scale)
        rougher = intensity * (1 + 0.03 * np.random.default_rng(seed + 100).standard_normal(q.size))
        write_noisy(os.path.join(out, "%s-noisy.dat" % word), title.replace("1 %", "3 %"), q,
                    rougher)
        if word in UNIT_BODIES:
            for code, factor in enumerate(UNIT_FACTORS, start=1):
                write(os.path.join(out, "%s-code%d.dat" % (word, code)), title, q / factor,
                      noisy)


if __name__ == "__main__":
    main()
