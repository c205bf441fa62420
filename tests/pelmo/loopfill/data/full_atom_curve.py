# Full-atom Debye curve of a protein for the loopfill tests, made without any of the project's
# code: every non-hydrogen ATOM record of the PDB file scatters with its element's electron
# count (no solvent, no hydration), I(s) = sum_i sum_j f_i f_j sin(s d_ij)/(s d_ij), at
# `points` values of s from s_max/points to s_max (1/A), with seeded Gaussian noise of
# `noise` times the intensity. Writes three columns: s, I, sigma.
# usage: full_atom_curve.py structure.pdb out.dat s_max points noise seed
import sys

import numpy as np

electrons = {"C": 6.0, "N": 7.0, "O": 8.0, "S": 16.0}
pdb, out = sys.argv[1], sys.argv[2]
s_max, points = float(sys.argv[3]), int(sys.argv[4])
noise, seed = float(sys.argv[5]), int(sys.argv[6])
xyz, f = [], []
with open(pdb) as lines:
    for line in lines:
        if not line.startswith("ATOM"):
            continue
        element = line[76:78].strip() or line[12:16].strip()[0]
        if element == "H":
            continue
        xyz.append([float(line[30 + 8 * c:38 + 8 * c]) for c in range(3)])
        f.append(electrons[element])
xyz, f = np.array(xyz), np.array(f)
d = np.sqrt(((xyz[:, None, :] - xyz[None, :, :]) ** 2).sum(axis=2))
s = s_max * np.arange(1, points + 1) / points
intensity = np.array([f @ np.sinc(q * d / np.pi) @ f for q in s])
sigma = noise * intensity
rng = np.random.default_rng(seed)
measured = intensity + sigma * rng.standard_normal(points)
np.savetxt(out, np.column_stack([s, measured, sigma]), fmt="%16.8e",
           header="lysozyme full-atom Debye curve, %g noise" % noise, comments="")
