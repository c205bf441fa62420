# The known-answer mixture of the fracfit tests, from sasmodels: a sphere (R 20 Å), a cylinder
# (R 10, L 80 Å) and an ellipsoid (15 x 40 Å), contrast 1 (sld 1, solvent 0), each curve times
# its volume (one particle) on 201 points 0-0.5 1/Å in a form-factor file; the data are the
# sum of the three curves with scales (volume fractions) 0.2, 0.5, 0.3 on 300 points
# 0.01-0.45 1/Å, written in 1/nm, with 1 % errors; a second data file adds seeded 1 % noise.
# truth.txt: the fractions, <MW> = 0.01 sum(phi V)/sum(phi) (MW = sqrt(I(0)) = 0.01 V at
# contrast 1) and <Rg> = sqrt(sum(phi V Rg^2)/sum(phi V)).
import math
import sys

import numpy as np
import os

# Double precision on the CPU, whatever OpenCL the machine has.
os.environ['SAS_OPENCL'] = 'none'
from sasmodels.core import load_model
from sasmodels.direct_model import call_kernel

COMPONENTS = [
    ("sphere", dict(radius=20.0), 4 / 3 * math.pi * 20.0**3, math.sqrt(3 / 5) * 20.0),
    ("cylinder", dict(radius=10.0, length=80.0), math.pi * 10.0**2 * 80.0,
     math.sqrt(10.0**2 / 2 + 80.0**2 / 12)),
    ("ellipsoid", dict(radius_equatorial=15.0, radius_polar=40.0),
     4 / 3 * math.pi * 15.0**2 * 40.0, math.sqrt((2 * 15.0**2 + 40.0**2) / 5)),
]
FRACTIONS = [0.2, 0.5, 0.3]


def intensity(name, pars, q):
    kernel = load_model(name, dtype='double', platform='dll').make_kernel([q])
    return call_kernel(kernel, dict(scale=1.0, background=0.0, sld=1.0, sld_solvent=0.0, **pars))


def e12_5(value):
    # Fortran E12.5: sign or blank, "0.", five digits, exponent with sign and two digits.
    if value == 0:
        return "  0.00000E+00"[1:]
    exponent = math.floor(math.log10(abs(value))) + 1
    mantissa = abs(value) / 10.0**exponent
    digits = round(mantissa * 1e5)
    if digits >= 100000:
        digits //= 10
        exponent += 1
    sign = "-" if value < 0 else " "
    return f"{sign}0.{digits:05d}E{'+' if exponent >= 0 else '-'}{abs(exponent):02d}"


def main(folder):
    q_ff = np.linspace(0.0, 0.5, 201)
    q_ff_eval = q_ff.copy()
    q_ff_eval[0] = 1e-6  # the forward limit, where the kernels divide by q
    columns = [volume * intensity(name, pars, q_ff_eval) for name, pars, volume, _ in COMPONENTS]
    with open(f"{folder}/ff.dat", "w") as out:
        out.write("FormFactor file for FRACFIT created from: sphere cylinder ellipsoid\n")
        for i, q in enumerate(q_ff):
            out.write("".join(e12_5(v) + " " for v in [q] + [c[i] for c in columns]) + "\n")
    q = np.linspace(0.01, 0.45, 300)
    mixture = sum(phi * intensity(name, pars, q)
                  for phi, (name, pars, _, _) in zip(FRACTIONS, COMPONENTS))
    sigma = 0.01 * mixture
    noisy = mixture + sigma * np.random.default_rng(48).standard_normal(q.size)
    for name, values in (("mix.dat", mixture), ("mixn.dat", noisy)):
        with open(f"{folder}/{name}", "w") as out:
            out.write("sasmodels mixture sphere+cylinder+ellipsoid, s in 1/nm\n")
            for s, i, e in zip(10 * q, values, sigma):
                out.write(f"{s:.10e} {i:.10e} {e:.10e}\n")
    volumes = [c[2] for c in COMPONENTS]
    radii = [c[3] for c in COMPONENTS]
    total = sum(FRACTIONS)
    mw_mean = 0.01 * sum(p * v for p, v in zip(FRACTIONS, volumes)) / total
    rg_mean = math.sqrt(sum(p * v * r * r for p, v, r in zip(FRACTIONS, volumes, radii)) /
                        sum(p * v for p, v in zip(FRACTIONS, volumes)))
    with open(f"{folder}/truth.txt", "w") as out:
        out.write(" ".join(repr(v) for v in FRACTIONS + [mw_mean, rg_mean]) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
