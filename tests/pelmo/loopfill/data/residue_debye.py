# Exact Debye sum of a residue-and-water model for the loopfill tests:
# I(s) = sum_e sum_l w_e w_l f_{t_e}(s) f_{t_l}(s) sin(s d_el)/(s d_el).
# beads.txt: x y z type weight per bead (type 0 water, 1..20 residues);
# grid.txt: s, then the form factors of types 0..20 per knot. Writes one I(s) per line.
import sys

import numpy as np

beads = np.loadtxt(sys.argv[1], ndmin=2)
grid = np.loadtxt(sys.argv[2], ndmin=2)
xyz, types, weights = beads[:, :3], beads[:, 3].astype(int), beads[:, 4]
d = np.sqrt(((xyz[:, None, :] - xyz[None, :, :]) ** 2).sum(axis=2))
result = []
for row in grid:
    s, form_factors = row[0], row[1:]
    amplitude = weights * form_factors[types]
    sinc = np.sinc(s * d / np.pi)  # numpy's sinc is sin(pi x)/(pi x)
    result.append(amplitude @ sinc @ amplitude)
np.savetxt(sys.argv[3], np.array(result), fmt="%.17e")
