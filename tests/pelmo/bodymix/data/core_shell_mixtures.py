#!/usr/bin/python3
"""Curves of two-phase mixtures of spheres and of cylinders from sasmodels, 50/50 by volume
fraction of particles, for the bodymix test of its core-shell phases.

usage: core_shell_mixtures.py <output directory>
- hollow.dat: homogeneous spheres of radius 25 A and density 1 with hollow spheres of outer
  radius 60 A and inner radius 45 A (shell density 1, core and solvent 0).
- layered.dat: homogeneous spheres of radius 20 A and density 1 with core-shell spheres of core
  radius 30 A and density 1 and shell to 40 A of density 3.
- tubes.dat: homogeneous cylinders of radius 20 A, length 100 A and density 1 with tubes of
  outer radius 40 A, inner radius 30 A and length 150 A (shell density 1, core and solvent 0).
- layered-cylinders.dat: the same cylinders with core-shell cylinders of core radius 30 A and
  density 1 and shell to 40 A of density 3, length 150 A.
  Both core-shell cylinders are sasmodels' core_shell_bicelle without face layers, whose scale is
  the volume fraction of the whole particles (hollow_cylinder's is that of the shell material).
Each on 100 points q = 0.004 .. 0.3 1/A, with 1 % Gaussian noise (numpy, a fixed seed), a title
line, then q, I and sigma = 1 % of |I|. sasmodels' scale is the volume fraction of the particles
(the core-shell sphere's volume is that of its outer sphere).
"""
import os
import sys

os.environ["SAS_OPENCL"] = "none"  # sasmodels on the CPU

import numpy as np
from sasmodels.core import load_model
from sasmodels.direct_model import call_kernel


def curve(name, q, pars):
    model = load_model(name, dtype="double", platform="dll")
    values = dict(scale=0.5, background=0.0)
    values.update(pars)
    return call_kernel(model.make_kernel([q]), values)


MIXTURES = [
    ("hollow", [("sphere", dict(radius=25.0, sld=1.0, sld_solvent=0.0)),
                ("core_shell_sphere", dict(radius=45.0, thickness=15.0, sld_core=0.0,
                                           sld_shell=1.0, sld_solvent=0.0))], 61),
    ("layered", [("sphere", dict(radius=20.0, sld=1.0, sld_solvent=0.0)),
                 ("core_shell_sphere", dict(radius=30.0, thickness=10.0, sld_core=1.0,
                                            sld_shell=3.0, sld_solvent=0.0))], 62),
    ("tubes", [("cylinder", dict(radius=20.0, length=100.0, sld=1.0, sld_solvent=0.0)),
               ("core_shell_bicelle", dict(radius=30.0, thick_rim=10.0, thick_face=0.0,
                                           length=150.0, sld_core=0.0, sld_face=1.0, sld_rim=1.0,
                                           sld_solvent=0.0))], 71),
    ("layered-cylinders", [("cylinder", dict(radius=20.0, length=100.0, sld=1.0, sld_solvent=0.0)),
                           ("core_shell_bicelle", dict(radius=30.0, thick_rim=10.0,
                                                       thick_face=0.0, length=150.0, sld_core=1.0,
                                                       sld_face=3.0, sld_rim=3.0,
                                                       sld_solvent=0.0))], 72),
]


def main():
    out = sys.argv[1]
    q = np.linspace(0.004, 0.3, 100)
    for word, phases, seed in MIXTURES:
        intensity = sum(curve(name, q, pars) for name, pars in phases)
        noisy = intensity * (1 + 0.01 * np.random.default_rng(seed).standard_normal(q.size))
        with open(os.path.join(out, word + ".dat"), "w") as f:
            f.write("%s: two phases 50/50 by volume (sasmodels, 1 %% noise)\n" % word)
            for s, i in zip(q, noisy):
                f.write("%.8e %.8e %.8e\n" % (s, i, 0.01 * abs(i)))


if __name__ == "__main__":
    main()
