#!/usr/bin/python3
# Side-by-side comparison of pdis with SasView's P(r) inversion (Debian python3-sasview 5.0.5,
# sas.sascalc.pr.invertor.Invertor) on the measured conalbumin curve with Dmax 95 Å. It prints
# SasView's Rg, I(0) and its unit-area p(r) on the pdis knots of a 61-knot grid (the reference
# rows kept in tests/pelmo/pdis/sasview_reference.hpp), then runs pdis on the same curve and
# prints its figures and the largest difference of the two cumulative distributions.
#   usage: tools/explore/sasview_pr_compare.py <build dir> [<data file>]
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from sas.sascalc.pr.invertor import Invertor

build = sys.argv[1] if len(sys.argv) > 1 else "build"
data = sys.argv[2] if len(sys.argv) > 2 else "/work/shared/data/conalbumin_sans.dat"
dmax, knots = 95.0, 61

curve = np.loadtxt(data, skiprows=2)


def sasview(alpha=None):
    inv = Invertor()
    inv.d_max = dmax
    inv.x, inv.y, inv.err = curve[:, 0], curve[:, 1], curve[:, 2]
    if alpha is None:
        inv.alpha = 0
    else:
        inv.alpha = alpha
    coefficients, _ = inv.invert(10)
    return inv, coefficients


inv, c = sasview()
r = np.linspace(0, dmax, knots)
p = np.array([inv.pr(c, x) for x in r])
area = np.trapz(p, r)
print("SasView alpha 0: Rg %.2f  I(0) %.4f" % (inv.rg(c), inv.iq0(c)))
times = []
for _ in range(50):
    t0 = time.perf_counter()
    sasview()
    times.append(time.perf_counter() - t0)
print("SasView invert(10), median of 50: %.2f ms" % (1000 * np.median(times)))
estimate = Invertor()
estimate.d_max = dmax
estimate.x, estimate.y, estimate.err = curve[:, 0], curve[:, 1], curve[:, 2]
t0 = time.perf_counter()
alpha, _, _ = estimate.estimate_alpha(10)
inv2, c2 = sasview(alpha)
print("SasView estimate_alpha + invert: %.2f ms, alpha %.4g, Rg %.2f, I(0) %.4f"
      % (1000 * (time.perf_counter() - t0), alpha, inv2.rg(c2), inv2.iq0(c2)))
p2 = np.array([inv2.pr(c2, x) for x in r])
area2 = np.trapz(p2, r)
cdf = lambda y: np.concatenate([[0], np.cumsum(0.5 * (y[1:] + y[:-1]) * np.diff(r))])
median = lambda y: np.interp(0.5, cdf(y), r)
print("median of the unit-area p(r): alpha 0 %.2f, estimated alpha %.2f"
      % (median(p / area), median(p2 / area2)))
print("unit-area p(r) at the estimated alpha on the %d knots:" % knots)
print(", ".join("%.6g" % v for v in p2 / area2))

cfg_rows = [("INPUT1", "conalbumin.dat"), ("INPUT2", "none"), ("NSKIP1", "0"), ("NSKIP2", "0"),
            ("OUTPUT", "conalbumin.out"), ("ISCALE", "1"), ("DEVIAT", "0.0"), ("PLOINP", "No"),
            ("EXPERT", "none"), ("LKERN", "No"), ("JOBTYP", "0"), ("LZRMIN", "Yes"),
            ("LZRMAX", "Yes"), ("RMAX", "95"), ("NREAL", str(knots)), ("KERNEL", "kern.bin"),
            ("IDET", "0"), ("ALPHA", "1.0"), ("EVAERR", "No"), ("PRINTER", "postscr"),
            ("NEXTJOB", "No")]
with tempfile.TemporaryDirectory() as work:
    os.symlink(os.path.abspath(data), os.path.join(work, "conalbumin.dat"))
    with open(os.path.join(work, "pdis.cfg"), "w") as cfg:
        cfg.write("Conalbumin, Dmax 95\n")
        for key, value in cfg_rows:
            cfg.write("%-8s[ %s ]\n" % (key, value))
    env = dict(os.environ, PELMO_PLOT_TERMINAL="none")
    subprocess.run([os.path.join(os.path.abspath(build), "bin", "pdis")], cwd=work, env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    lines = open(os.path.join(work, "conalbumin.out")).read().splitlines()
start = next(i for i, l in enumerate(lines) if "R          P(R)      ERROR" in l) + 2
rows = np.array([[float(v) for v in lines[k].split()] for k in range(start, start + knots)])
pdis_p = rows[:, 1] / np.trapz(rows[:, 1], rows[:, 0])
print("pdis:", [l.strip() for l in lines if "space: Rg" in l])
print("pdis median %.2f" % median(pdis_p))
print("largest difference of the cumulative distributions: alpha 0 %.4f, estimated alpha %.4f"
      % (np.max(np.abs(cdf(pdis_p) - cdf(p / area))), np.max(np.abs(cdf(pdis_p) - cdf(p2 / area2)))))
