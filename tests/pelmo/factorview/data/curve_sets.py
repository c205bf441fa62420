# Curve sets of known component count from sasmodels: 12 curves of 200 points (0.01-0.5 1/Å)
# mixed from the first 1, 2 or 3 of a sphere (R 20 Å), a cylinder (R 10, L 80 Å) and an
# ellipsoid (15 x 40 Å), each scaled to a forward value of 1, with random positive weights
# (uniform 0.2-1) and white noise of 1e-4 of the set's largest value, for each seed given.
# Writes set<k>_<seed>.dat: a title line, then q and the 12 curves per row.
import sys

import numpy as np
import os

# Double precision on the CPU, whatever OpenCL the machine has.
os.environ['SAS_OPENCL'] = 'none'
from sasmodels.core import load_model
from sasmodels.direct_model import call_kernel

COMPONENTS = [
    ("sphere", dict(radius=20.0)),
    ("cylinder", dict(radius=10.0, length=80.0)),
    ("ellipsoid", dict(radius_equatorial=15.0, radius_polar=40.0)),
]
CURVES = 12
NOISE = 1e-4


def shape(name, pars, q):
    kernel = load_model(name, dtype='double', platform='dll').make_kernel([q])
    values = call_kernel(kernel, dict(scale=1.0, background=0.0, sld=1.0, sld_solvent=0.0, **pars))
    return values / values.max()


def main(folder, seeds):
    q = np.linspace(0.01, 0.5, 200)
    shapes = [shape(name, pars, q) for name, pars in COMPONENTS]
    for count in (1, 2, 3):
        for seed in seeds:
            rng = np.random.default_rng(seed)
            weights = rng.uniform(0.2, 1.0, size=(count, CURVES))
            curves = np.array(shapes[:count]).T @ weights
            curves += NOISE * curves.max() * rng.standard_normal(curves.shape)
            with open(f"{folder}/set{count}_{seed}.dat", "w") as out:
                out.write(f"sasmodels set of {count} components, seed {seed}\n")
                for i in range(q.size):
                    out.write(" ".join(f"{v:.12e}" for v in [q[i], *curves[i]]) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], [int(s) for s in sys.argv[2:]])
