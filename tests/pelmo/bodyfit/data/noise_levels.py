#!/usr/bin/python3
"""Curves of known bodies from sasmodels for the bodyfit tests of the balance between the data
and the volume residual: at several noise levels and with the error column at several scales.

usage: noise_levels.py <output directory>
Each file: a title line, then s, I and sigma on 300 points s = 0.002 .. 0.35 1/A, I(0) = 1e4,
relative Gaussian noise from numpy (a fixed seed per curve), sigma the noise's standard
deviation (the level times the noise-free I) unless said otherwise.
- <body>-<level>-<k>.dat: the ellipsoids of revolution prolate15 (equatorial semi-axis 75.9 A,
  polar 113.9 A), prolate27 (60 A, 160 A) and oblate (80 A, 32 A) at the noise levels 1, 3 and
  5 %, draws k = 0 .. DRAWS[body, level] - 1.
- <body>-<k>-sigma<f>.dat: the hollow cylinder tube (outer radius 22 A, inner 13 A, height
  165 A), prolate27 and oblate at 3 % noise, draws k = 0, 1, 2, the sigma column f times the
  noise's for f = 0.05, 0.1, 1 and 10 (the intensities the same).
"""
import os
import sys

os.environ["SAS_OPENCL"] = "none"  # sasmodels on the CPU

import numpy as np
from sasmodels.core import load_model
from sasmodels.direct_model import call_kernel

MODELS = {}
Q = np.linspace(0.002, 0.35, 300)

# (file word, sasmodels model, parameters); hollow_cylinder's radius is the inner radius, its
# thickness the wall and its length the full height.
BODIES = {
    "prolate15": ("ellipsoid", dict(radius_equatorial=75.9, radius_polar=113.9)),
    "prolate27": ("ellipsoid", dict(radius_equatorial=60.0, radius_polar=160.0)),
    "oblate": ("ellipsoid", dict(radius_equatorial=80.0, radius_polar=32.0)),
    "tube": ("hollow_cylinder", dict(radius=13.0, thickness=9.0, length=165.0)),
}
LEVELS = [("1", 0.01), ("3", 0.03), ("5", 0.05)]
# The long prolate's share within 5 % is the least sure at 3 and 5 %: it has more draws there.
DRAWS = {("prolate27", "3"): 20, ("prolate27", "5"): 20}
FEWEST_DRAWS = 10
SIGMA_BODIES = ["tube", "prolate27", "oblate"]
SIGMA_FACTORS = [("0.05", 0.05), ("0.1", 0.1), ("1", 1.0), ("10", 10.0)]


def forward_normalised(word):
    name, pars = BODIES[word]
    if name not in MODELS:
        MODELS[name] = load_model(name, dtype="double", platform="dll")
    values = dict(scale=1.0, background=0.0, sld=1.0, sld_solvent=0.0)
    values.update(pars)
    kernel = MODELS[name].make_kernel([np.concatenate(([1e-6], Q))])
    i = call_kernel(kernel, values)
    return i[1:] * 1e4 / i[0]


def write(path, title, intensity, sigma):
    with open(path, "w") as f:
        f.write(title + "\n")
        for s, i, e in zip(Q, intensity, sigma):
            f.write("%.8e %.8e %.8e\n" % (s, i, e))


def main():
    out = sys.argv[1]
    seed = 4100
    for word in ["prolate15", "prolate27", "oblate"]:
        clean = forward_normalised(word)
        for suffix, level in LEVELS:
            for k in range(DRAWS.get((word, suffix), FEWEST_DRAWS)):
                seed += 1
                rng = np.random.default_rng(seed)
                i = clean * (1 + level * rng.standard_normal(Q.size))
                write(os.path.join(out, "%s-%s-%d.dat" % (word, suffix, k)),
                      "%s, %s %% noise" % (word, suffix), i, level * clean)
    for word in SIGMA_BODIES:
        clean = forward_normalised(word)
        for k in range(3):
            seed += 1
            i = clean * (1 + 0.03 * np.random.default_rng(seed).standard_normal(Q.size))
            for suffix, factor in SIGMA_FACTORS:
                write(os.path.join(out, "%s-%d-sigma%s.dat" % (word, k, suffix)),
                      "%s, 3 %% noise, sigma times %s" % (word, suffix), i,
                      factor * 0.03 * clean)


if __name__ == "__main__":
    main()
