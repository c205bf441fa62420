#!/usr/bin/python3
"""Independent truth for the model bench's trace, with numpy.

Reads the two PDB files the bench loaded, takes their CA atoms (ATOM records, "CA" in
columns 14-15) and each file's centre as the suite's PDB reader gives it (ATOM and HETATM
records, waters and hydrogens left out), and moves the atoms as the scripted keys did:
2 (body 2 alone), Up three times (-step degrees about x through body 2's centre), Ctrl+Right
twice (+shift along x), 0 (the whole scene), Left (-step degrees about y through the origin).
It then checks
  - the bodies' Euler angles and shifts that the bench reports: R(a, b, g) (p0 - c0) + t, with
    R = Rz(-a) Ry(-b) Rz(-g) of the suite's z-y-z convention, gives the moved atoms;
  - every segment of consecutive CA atoms closer than 5 A is drawn: a line of the last redraw
    in the draw log has both ends within one pixel of the projected atoms (window coordinates
    +-v W/H across and +-v up, corners on the outer pixel centres, rounded);
  - the information panel's lines: x, y, z the numpy-moved reader centre within 0.01 A, Alpha,
    Beta, Gamma the truncated degrees of the numpy rotation's z-y-z angles within 1.
Usage: trace_numpy.py parameters.txt trace.txt ; exit status 0 when all agree.
"""
import re
import sys

import numpy as np


def read_pdb(path):
    cas, everything = [], []
    with open(path) as f:
        for line in f:
            record = line[:6]
            if not (record.startswith("ATOM") or record.startswith("HETATM")):
                continue
            xyz = [float(line[30:38]), float(line[38:46]), float(line[46:54])]
            if line[17:20] not in ("HOH", "WAT") and line[12] != "H" and line[13] != "H":
                everything.append(xyz)
            if record.startswith("ATOM") and line[13:15] == "CA":
                cas.append(xyz)
    return np.array(cas), np.array(everything).mean(axis=0)


def rot(axis, theta):
    """Counter-clockwise rotation about axis 0 (x), 1 (y), 2 (z) for column vectors."""
    c, s = np.cos(theta), np.sin(theta)
    m = np.eye(3)
    i, j = [(1, 2), (2, 0), (0, 1)][axis]
    m[i, i] = m[j, j] = c
    m[j, i] = s
    m[i, j] = -s
    return m


def euler_matrix(a, b, g):
    """The suite's z-y-z rotation: Rz(-a) Ry(-b) Rz(-g)."""
    return rot(2, -a) @ rot(1, -b) @ rot(2, -g)


def main(parameters_path, trace_path):
    with open(parameters_path) as f:
        lines = f.read().split("\n")
    paths = lines[0:2]
    w, h, viewpixw, viewpixh, v, angstep, spacestep = (float(x) for x in lines[2].split())
    reported = [np.array([float(x) for x in lines[3 + k].split()]) for k in range(2)]
    panel = lines[5:7]

    bodies = [read_pdb(p) for p in paths]
    # Positions and placements: atoms, centre (the rotation centre of a body's own turns).
    atoms = [b[0].copy() for b in bodies]
    centres = [b[1].copy() for b in bodies]
    rotations = [np.eye(3), np.eye(3)]
    theta = np.float32(angstep * np.float32(3.1415925) / 180)

    def turn(k, axis, angle, about):
        r = rot(axis, angle)
        atoms[k] = (atoms[k] - about) @ r.T + about
        centres[k] = r @ (centres[k] - about) + about
        rotations[k] = r @ rotations[k]

    for _ in range(3):  # Up: body 2 about its centre
        turn(1, 0, -theta, centres[1].copy())
    for _ in range(2):  # Ctrl+Right
        atoms[1] = atoms[1] + [spacestep, 0, 0]
        centres[1] = centres[1] + [spacestep, 0, 0]
    for k in range(2):  # 0, then Left: the whole scene about the origin
        turn(k, 1, -theta, np.zeros(3))

    failures = []
    for k in range(2):
        a, b, g = reported[k][:3]
        t = reported[k][3:]
        r = euler_matrix(a, b, g)
        if np.abs(r - rotations[k]).max() > 1e-5:
            failures.append("body %d: Euler angles %s give another rotation" % (k + 1, reported[k][:3]))
        moved = (bodies[k][0] - bodies[k][1]) @ r.T + t
        error = np.abs(moved - atoms[k]).max()
        if error > 2e-3:
            failures.append("body %d: placement off by %.4g A" % (k + 1, error))

    # The information panel, (1X,A16,3F7.2,4I5,I8): x, y, z the moved reader centre, Alpha,
    # Beta, Gamma the truncated degrees of the rotation's z-y-z angles.
    for k in range(2):
        line = panel[k]
        xyz = np.array([float(line[17 + 7 * j:24 + 7 * j]) for j in range(3)])
        angles = [int(line[38 + 5 * j:43 + 5 * j]) for j in range(3)]
        if np.abs(xyz - centres[k]).max() > 0.01:
            failures.append("body %d: panel centre %s, numpy %s" % (k + 1, xyz, centres[k]))
        r = rotations[k]
        b = np.arccos(np.clip(r[2, 2], -1, 1))
        a = np.arctan2(r[1, 2], -r[0, 2]) % (2 * np.pi)
        g = np.arctan2(r[2, 1], r[2, 0]) % (2 * np.pi)
        if np.abs(euler_matrix(a, b, g) - r).max() > 1e-5:  # r is composed in single precision
            failures.append("body %d: the z-y-z angles of numpy do not rebuild the rotation: %g" % (k + 1, np.abs(euler_matrix(a, b, g) - r).max()))
        for name, shown, angle in zip(("Alpha", "Beta", "Gamma"), angles, (a, b, g)):
            difference = (shown - np.trunc(np.degrees(angle))) % 360
            if min(difference, 360 - difference) > 1:
                failures.append("body %d: panel %s %d, numpy %.3f" % (k + 1, name, shown, np.degrees(angle)))

    # The last redraw: the lines after the last clear of unit 12.
    with open(trace_path) as f:
        trace = f.read().split("\n")
    last_clear = max(i for i, l in enumerate(trace) if l.startswith("clear 12 "))
    drawn = []
    for l in trace[last_clear:]:
        m = re.match(r"draw 12 line (-?\d+),(-?\d+) (-?\d+),(-?\d+) ", l)
        if m:
            drawn.append([int(x) for x in m.groups()])
    drawn = np.array(drawn)

    a = np.float32(np.float32(v) * np.float32(viewpixw) / np.float32(viewpixh))

    def pixels(xy):
        px = np.floor((xy[:, 0] + a) / (2 * a) * (w - 1) + 0.5)
        py = np.floor((v - xy[:, 1]) / (2 * v) * (h - 1) + 0.5)
        return np.stack([px, py], axis=1)

    expected = 0
    for k in range(2):
        p = pixels(atoms[k])
        d = np.linalg.norm(np.diff(atoms[k], axis=0), axis=1)
        for i in np.nonzero(d < 5.0)[0]:
            if abs(d[i] - 5.0) < 1e-3:
                continue  # too close to the limit for single precision to agree
            expected += 1
            ends = np.concatenate([p[i], p[i + 1]])
            if not (np.abs(drawn - ends).max(axis=1) <= 1).any():
                failures.append("body %d: segment %d-%d at %s not drawn" % (k + 1, i + 1, i + 2, ends))
    if expected == 0 or abs(len(drawn) - expected) > 2:
        failures.append("%d segments expected, %d lines drawn" % (expected, len(drawn)))
    for line in failures:
        print(line, file=sys.stderr)
    print("%d segments checked, %d lines drawn" % (expected, len(drawn)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
