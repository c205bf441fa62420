"""Independent truth for bodymix's phase form factors: sasmodels' orientation-averaged
ellipsoid, cylinder, core-shell sphere and sphere, its sticky hard spheres (Baxter's limit,
perturb 0), and scipy's adaptive quadrature of the
polydisperse core-shell integrand, written as one table of curves.

Usage: form_factor_truth.py OUTPUT. Each curve is one line: a name, its parameters and the
200 intensities at q = 0.0025 .. 0.5 1/A (q_i = 0.0025 i)."""
import sys

import numpy as np
from scipy import integrate
import os

# Double precision on the CPU, whatever OpenCL the machine has.
os.environ['SAS_OPENCL'] = 'none'
from sasmodels.core import load_model
from sasmodels.data import empty_data1D
from sasmodels.direct_model import DirectModel

Q = 0.0025 * np.arange(1, 201)
DATA = empty_data1D(Q)


def curve(model, **pars):
    kernel = DirectModel(DATA, load_model(model, dtype='double', platform='dll'))
    return np.asarray(kernel(scale=1.0, background=0.0, **pars))


def phi(x):
    # The program's sphere amplitude with its series constant, as the integrand defines it.
    if x < 0.1:
        return 1 + x * x * (0.0031914 * x * x - 0.1)
    return 3 * (np.sin(x) - x * np.cos(x)) / x ** 3


def volume(r):
    return 12.56637061432 * r ** 3 * 0.3333333333333333


def gauss_density(x, mean, width):
    return np.exp(-0.5 * ((abs(x) - abs(mean)) / width) ** 2) * 0.3989422804014327 / width


def schulz_density(x, mean, width):
    z = max(mean / width, 1.0000000000000004)
    k = z * z
    w = 1 / k
    g = 2.506628275 * (1 + w * (0.08333333333 + w * (0.003472222222 - w * (0.00268132716 - w * 0.0002294720936))))
    t = max(x / mean, 5e-16)
    return z * np.exp((k - 1) * np.log(t) + k * (1 - t)) / (mean * g)


def coreshell(r, s, rcore, rhoin, rhoout, density, mean, width):
    vc, v = volume(rcore), volume(r)
    core = vc * phi(s * rcore)
    a = rhoin * core + rhoout * (v * phi(s * r) - core)
    return density(r, mean, width) * a * a / v


def radius_range(mean, width, rcore):
    # Four widths about the mean, kept above the core (the test's range, in C++ the same).
    return max(mean - 4 * width, rcore + 1), mean + 4 * width


def polydisperse(kind, mean, width, rcore, rhoin, rhoout):
    density = gauss_density if kind == 1 else schulz_density
    lo, hi = radius_range(mean, width, rcore)
    return np.array([integrate.quad(coreshell, lo, hi, args=(s, rcore, rhoin, rhoout, density, mean, width),
                                    epsabs=0, epsrel=1e-10, limit=200)[0] for s in Q])


def main(path):
    rows = []
    for a in (20.0, 40.0):
        for b in (0.5, 3.0):
            rows.append(("ellipsoid", (a, b), curve("ellipsoid", sld=1, sld_solvent=0,
                                                    radius_equatorial=a, radius_polar=a * b)))
    for r, l in ((20.0, 100.0), (50.0, 40.0), (10.0, 300.0)):
        rows.append(("cylinder", (r, l), curve("cylinder", sld=1, sld_solvent=0, radius=r, length=l)))
    for r, rc, rhoin, rhoout in ((40.0, 25.0, 2.0, 1.0), (30.0, 10.0, -0.5, 1.0), (35.0, 0.0, 1.0, 1.0)):
        rows.append(("coreshell", (r, rc, rhoin, rhoout),
                     curve("core_shell_sphere", radius=rc, thickness=r - rc, sld_core=rhoin,
                           sld_shell=rhoout, sld_solvent=0)))
    rows.append(("sphere", (35.0,), curve("sphere", sld=1, sld_solvent=0, radius=35.0)))
    for kind, mean, width, rcore, rhoin, rhoout in ((1, 30.0, 3.0, 0.0, 1.0, 1.0), (2, 30.0, 9.0, 0.0, 1.0, 1.0),
                                                    (2, 40.0, 4.0, 15.0, 2.0, 1.0), (1, 25.0, 7.5, 10.0, 0.5, 1.0)):
        rows.append(("polydisperse", (kind, mean, width, rcore, rhoin, rhoout),
                     polydisperse(kind, mean, width, rcore, rhoin, rhoout)))
    for r, eta, tau in ((20.0, 0.1, 0.2), (35.0, 0.2, 0.5), (50.0, 0.3, 1.0)):
        rows.append(("sticky", (r, eta, tau), curve("stickyhardsphere", radius_effective=r, volfraction=eta,
                                                   perturb=0.0, stickiness=tau)))
    with open(path, "w") as out:
        for name, pars, values in rows:
            out.write(" ".join([name, str(len(pars))] + [repr(float(p)) for p in pars] +
                               [repr(float(v)) for v in values]) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
