#!/usr/bin/python3
"""Synthetic curves for the bodyfit fit tests, made by sasmodels with fixed-seed noise.

usage: synthetic_bodies.py <output directory>
Writes cylinder.dat (R 20 A, H 80 A) and sphere.dat (R 30 A): a title line, then s, I and
sigma on 300 points s = 0.004 .. 0.4 1/A (1/A, unit code 1), I with 1 % Gaussian noise
(numpy seed 1). The scale puts the mean intensity of the points bodyfit fits (s <= 4 pi/(3 Rg))
near 1e4, so that 1 % noise against the program's errors sqrt(|I|) gives chi near 1.
"""
import os
import sys

import numpy as np
# Double precision on the CPU, whatever OpenCL the machine has.
os.environ['SAS_OPENCL'] = 'none'
from sasmodels.core import load_model
from sasmodels.direct_model import call_kernel


def curve(name, pars, rg):
    q = np.linspace(0.004, 0.4, 300)
    model = load_model(name, dtype='double', platform='dll')
    values = dict(scale=1.0, background=0.0, sld=1.0, sld_solvent=0.0)
    values.update(pars)
    intensity = call_kernel(model.make_kernel([q]), values)
    inner = q <= 4 * np.pi / (3 * rg)
    intensity *= 1.0e4 / np.mean(intensity[inner])
    return q, intensity


def write(path, title, q, intensity, rng):
    noisy = intensity * (1 + 0.01 * rng.standard_normal(q.size))
    with open(path, "w") as f:
        f.write(title + "\n")
        for s, i in zip(q, noisy):
            f.write("%.8e %.8e %.8e\n" % (s, i, 0.01 * abs(i)))


def main():
    out = sys.argv[1]
    rng = np.random.default_rng(1)
    q, i = curve("cylinder", dict(radius=20.0, length=80.0), np.sqrt(20.0**2 / 2 + 80.0**2 / 12))
    write(os.path.join(out, "cylinder.dat"), "Cylinder R 20 A, H 80 A (sasmodels, 1 % noise)",
          q, i, rng)
    q, i = curve("sphere", dict(radius=30.0), np.sqrt(0.6) * 30.0)
    write(os.path.join(out, "sphere.dat"), "Sphere R 30 A (sasmodels, 1 % noise)", q, i, rng)


if __name__ == "__main__":
    main()
