#!/usr/bin/python3
"""Reference curves of the seven bodies from sasmodels (an independent implementation of the
same closed forms), for the bodyfit tests: 200 points s = 0.0025 .. 0.5 1/A, unit contrast.

usage: body_truth.py <output directory>
Writes truth-<model>.dat with one line per point: s and I(s) as sasmodels gives it.
"""
import os
import sys

import numpy as np
# Double precision on the CPU, whatever OpenCL the machine has.
os.environ['SAS_OPENCL'] = 'none'
from sasmodels.core import load_model
from sasmodels.direct_model import call_kernel

# (file word, sasmodels model, parameters): the same bodies as the C++ test's table.
BODIES = [
    ("ellips", "triaxial_ellipsoid",
     dict(radius_equat_minor=20.0, radius_equat_major=30.0, radius_polar=50.0)),
    ("ell2ax", "ellipsoid", dict(radius_equatorial=25.0, radius_polar=60.0)),
    ("cylind", "cylinder", dict(radius=20.0, length=80.0)),
    ("cylell", "elliptical_cylinder", dict(radius_minor=15.0, axis_ratio=2.0, length=50.0)),
    ("cylhol", "hollow_cylinder", dict(radius=12.0, thickness=12.0, length=50.0)),
    ("holsph", "vesicle", dict(radius=20.0, thickness=20.0, volfraction=1.0)),
    ("parall", "parallelepiped", dict(length_a=20.0, length_b=40.0, length_c=60.0)),
]


def main():
    out = sys.argv[1]
    q = 0.0025 * np.arange(1, 201)
    for word, name, pars in BODIES:
        model = load_model(name, dtype='double', platform='dll')
        kernel = model.make_kernel([q])
        values = dict(scale=1.0, background=0.0, sld=1.0, sld_solvent=0.0)
        values.update(pars)
        # vesicle: sld is the shell's, sld_solvent that of the core and the outside alike.
        intensity = call_kernel(kernel, values)
        with open(os.path.join(out, "truth-%s.dat" % word), "w") as f:
            for s, i in zip(q, intensity):
                f.write("%.10e %.12e\n" % (s, i))


if __name__ == "__main__":
    main()
