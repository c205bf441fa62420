#!/usr/bin/env python3
"""End-to-end check of the averaging chain (modelavg /a) on ten noisy copies of a known shape.

The true shape is a lattice of CA beads (radius 1.5 Å) inside an ellipsoid of semi-axes
18 × 12 × 9 Å. Each copy is randomly turned and shifted, every bead jittered by 0.3 of the
bead radius and a tenth of the beads dropped; each carries a " Total excluded" caption with
the true volume. The chain runs in a scratch directory with the build's programs first in
PATH; the core in mapprune.pdb is then compared with the true beads: NSD (stackfit20),
volume (beads × 5.6605 r³) and radius of gyration.

With a scale the ellipsoid's axes grow by that factor (scale 1.78 gives models of about 2000
beads, a map of about 20 000 atoms), for timing the chain on models of that size; each step is
then also run and timed on its own.

usage: modelavg_chain.py <build/bin> <scratch directory> [scale]
"""
import math
import os
import random
import shutil
import subprocess
import sys
import time

BEAD = 1.5


def true_beads(scale):
    d, beads = 2 * BEAD, []
    a, b, c = 18 * scale, 12 * scale, 9 * scale
    reach = int(a / BEAD) + 2
    for i in range(-reach, reach + 1):
        for j in range(-reach, reach + 1):
            for k in range(-reach, reach + 1):
                x, y, z = i * d + (k % 2) * BEAD, j * d + (k % 2) * BEAD, k * BEAD * math.sqrt(2)
                if (x / a) ** 2 + (y / b) ** 2 + (z / c) ** 2 <= 1:
                    beads.append((x, y, z))
    return beads


def record(n, p):
    return "ATOM  %5d  CA  ASP A%4d    %8.3f%8.3f%8.3f  1.00 20.00\n" % (n, n // 10 + 1, *p)


def random_turn(rng):
    a, b, c = (rng.uniform(0, 2 * math.pi) for _ in range(3))
    rz = lambda t: [[math.cos(t), -math.sin(t), 0], [math.sin(t), math.cos(t), 0], [0, 0, 1]]
    rx = lambda t: [[1, 0, 0], [0, math.cos(t), -math.sin(t)], [0, math.sin(t), math.cos(t)]]
    mul = lambda m, n: [[sum(m[i][k] * n[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    return mul(rz(a), mul(rx(b), rz(c)))


def atoms(path):
    return [(float(l[30:38]), float(l[38:46]), float(l[46:54]))
            for l in open(path) if l.startswith("ATOM")]


def rg(points):
    c = [sum(p[i] for p in points) / len(points) for i in range(3)]
    return math.sqrt(sum(sum((p[i] - c[i]) ** 2 for i in range(3)) for p in points) / len(points))


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    scale = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    os.makedirs(work, exist_ok=True)
    os.chdir(work)
    rng = random.Random(3)
    beads = true_beads(scale)
    volume = len(beads) * BEAD ** 3 * 5.660527230815401
    with open("truth.ref", "w") as f:
        f.writelines(record(n + 1, p) for n, p in enumerate(beads))
    for m in range(10):
        turn, shift = random_turn(rng), [rng.uniform(-20, 20) for _ in range(3)]
        with open("m%02d.pdb" % m, "w") as f:
            f.write(" Total excluded DAM volume".ljust(57, ".") + ": %.1f\n" % volume)
            n = 0
            for p in beads:
                if rng.random() < 0.1:
                    continue
                q = [p[i] + rng.gauss(0, 0.3 * BEAD / math.sqrt(3)) for i in range(3)]
                q = [sum(turn[i][k] * q[k] for k in range(3)) + shift[i] for i in range(3)]
                n += 1
                f.write(record(n, q))
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
    start = time.time()
    chain = subprocess.run([os.path.join(bin_dir, "modelavg"), "/a"], env=env,
                           capture_output=True, text=True)
    seconds = time.time() - start
    if scale != 1.0:
        # The steps one by one on a copy of the models, so that no output of the chain is
        # listed as a model.
        print("models of %d true beads" % len(beads))
        os.makedirs("steps", exist_ok=True)
        for m in range(10):
            shutil.copy("m%02d.pdb" % m, "steps")
        for step in ("modelpick", "modelalign", "modelavg", "mapprune", "modelseed"):
            begin = time.time()
            done = subprocess.run([os.path.join(bin_dir, step), "/b"], env=env, cwd="steps",
                                  capture_output=True)
            print("%s %.2f s (status %d)" % (step, time.time() - begin, done.returncode))
    os.rename("truth.ref", "truth.pdb")
    subprocess.run([os.path.join(bin_dir, "stackfit20"), "truth.pdb", "mapprune.pdb"],
                   capture_output=True, env=env)
    nsd = next(float(l[59:69]) for l in open("mappruner.pdb") if l.startswith(" Final distance"))
    radius = next(float(l.split()[-1]) for l in open("modelavg.pdb")
                  if l.startswith(" DAM packing radius"))
    core = atoms("mapprune.pdb")
    core_volume = len(core) * radius ** 3 * 5.660527230815401
    print("chain status %d, %.1f s" % (chain.returncode, seconds))
    print("NSD to the true beads %.3f" % nsd)
    print("volume %.0f vs %.0f (%.1f %%)" % (core_volume, volume, 100 * (core_volume / volume - 1)))
    print("Rg %.2f vs %.2f (%.1f %%)" % (rg(core), rg(beads), 100 * (rg(core) / rg(beads) - 1)))
    flagged = sum(1 for l in open("modelseed.pdb") if l.startswith("ATOM") and l[66:68] == " 1")
    print("modelseed core beads %d" % flagged)


if __name__ == "__main__":
    main()
