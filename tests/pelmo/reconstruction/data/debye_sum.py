# Exact Debye sum of a bead model for the reconstruction tests:
# I(s) = sum_e sum_l w_e w_l f_e(s) f_l(s) sin(s d_el)/(s d_el).
# beads.txt: x y z type weight per bead (type 0 water, 1 residue);
# grid.txt: s, water form factor, residue form factor per knot. Writes one I(s) per line.
import sys

import numpy as np

beads = np.loadtxt(sys.argv[1], ndmin=2)
grid = np.loadtxt(sys.argv[2], ndmin=2)
xyz, types, weights = beads[:, :3], beads[:, 3].astype(int), beads[:, 4]
d = np.sqrt(((xyz[:, None, :] - xyz[None, :, :]) ** 2).sum(axis=2))
result = []
for s, f_water, f_residue in grid:
    amplitude = weights * np.where(types == 0, f_water, f_residue)
    x = s * d
    sinc = np.sinc(x / np.pi)  # numpy's sinc is sin(pi x)/(pi x)
    result.append(amplitude @ sinc @ amplitude)
np.savetxt(sys.argv[3], np.array(result), fmt="%.17e")
