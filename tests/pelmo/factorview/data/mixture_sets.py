# Curve sets of known component count from sasmodels, made as a measured series would be: 8-12
# curves on 300 points (0.008-0.45 1/Å) mixed in random fractions (uniform 0.05-1) from the
# first 2, 3 or 4 of a polydisperse sphere, a cylinder, a prolate ellipsoid and a core-shell
# sphere, or 6 copies of the cylinder (one component); each shape is scaled to a forward value
# of 1, so the curves fall by three to four decades.
#   mixture_sets.py folder noisy seed...    relative noise of 0.3 % and 1 %, 12 digits written
#   mixture_sets.py folder rounded digits... no noise, written with that many digits
# Writes <count>_<tag>.dat: a title line, then s and the curves per row.
import os
import sys

import numpy as np

# Double precision on the CPU, whatever OpenCL the machine has.
os.environ['SAS_OPENCL'] = 'none'
from sasmodels.core import load_model
from sasmodels.direct_model import call_kernel

SHAPES = [
    ("sphere", dict(sld=1.0, radius=22.0, radius_pd=0.1, radius_pd_n=15)),
    ("cylinder", dict(sld=1.0, radius=9.0, length=90.0)),
    ("ellipsoid", dict(sld=1.0, radius_equatorial=12.0, radius_polar=45.0)),
    ("core_shell_sphere", dict(radius=35.0, thickness=8.0, sld_core=1.0, sld_shell=3.0,
                               radius_pd=0.05, radius_pd_n=15)),
]
COUNTS = (1, 2, 3, 4)


def shape(name, pars, q):
    kernel = load_model(name, dtype='double', platform='dll').make_kernel([q])
    values = call_kernel(kernel, dict(scale=1.0, background=0.0, sld_solvent=0.0, **pars))
    return values / values.max()


def curve_set(shapes, count, rng):
    if count == 1:
        return np.outer(shapes[1], np.ones(6))
    weights = rng.uniform(0.05, 1.0, size=(count, rng.integers(8, 13)))
    return np.array(shapes[:count]).T @ weights


def write(path, q, curves, digits):
    with open(path, "w") as out:
        out.write("mixture set\n")
        for i in range(q.size):
            row = [f"{q[i]:.6e}"] + [f"{v:.{digits - 1}e}" for v in curves[i]]
            out.write(" ".join(row) + "\n")


def main(folder, kind, numbers):
    q = np.linspace(0.008, 0.45, 300)
    shapes = [shape(name, pars, q) for name, pars in SHAPES]
    for count in COUNTS:
        for number in numbers:
            if kind == "noisy":
                for noise in (0.003, 0.01):
                    rng = np.random.default_rng([number, count, int(noise * 1000)])
                    curves = curve_set(shapes, count, rng)
                    curves *= 1.0 + noise * rng.standard_normal(curves.shape)
                    write(f"{folder}/{count}_noise{noise}_seed{number}.dat", q, curves, 12)
            else:
                rng = np.random.default_rng([number, count])
                write(f"{folder}/{count}_digits{number}.dat", q, curve_set(shapes, count, rng),
                      number)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], [int(n) for n in sys.argv[3:]])
