#!/usr/bin/python3
"""Independent truth for the model bench's saved PDB files, with numpy (and gemmi's reader
when it is installed).

The test's session: body 1 (the first source) placed by Absolute shift at X1 = (5, -3, 2) with
the angles (30, 60, 90), turned by the key Up (-5 degrees about x through its centre, the
angle in single precision as the bench takes it) and moved 3 A up by Ctrl+Up, then moved by
Relative shift (1, 2, 3) with (10, 20, 30); body 2
(the second source) with its centre of rotation on residue 5 (its fifth CA atom) turned by
Relative shift (40, 30, 20) without a shift. The suite's z-y-z rotation of (a, b, g) is
Rz(-a) Ry(-b) Rz(-g); body 1 turns about the source's centre as the suite's PDB reader gives
it (ATOM and HETATM records, waters and hydrogens left out). Checked: every record of each
saved file equals the moved source record within 0.0015 A (records kept: ATOM or HETATM, no
HOH or WAT, no "H" in column 13 or 14), the header's angles (degrees, modulo 360) and X0, Y0,
Z0, and that residue 5's CA of body 2 did not move.
Usage: save_numpy.py source1 saved1 source2 saved2 ; exit status 0 when all agree.
"""
import sys

import numpy as np

from trace_numpy import rot  # the counter-clockwise turn about one axis

PI = float(np.float32(3.1415925))


def euler(a, b, g):
    r = PI / 180
    return rot(2, -a * r) @ rot(1, -b * r) @ rot(2, -g * r)


def angles_of(m):
    b = np.arccos(np.clip(m[2, 2], -1, 1))
    a = np.arctan2(m[1, 2], -m[0, 2])
    g = np.arctan2(m[2, 1], m[2, 0])
    return np.degrees([a, b, g]) % 360


def kept(line):
    line = line.rstrip("\n").ljust(54)[:54]
    if not (line.startswith("ATOM") or line.startswith("HETATM")):
        return None
    if line[17:20] in ("HOH", "WAT") or line[12] == "H" or line[13] == "H":
        return None
    return line


def source(path):
    records, everything, cas = [], [], []
    with open(path) as f:
        for line in f:
            k = kept(line)
            if k is None:
                continue
            xyz = [float(k[30:38]), float(k[38:46]), float(k[46:54])]
            records.append((k[:30], np.array(xyz)))
            everything.append(xyz)
            if k.startswith("ATOM") and k[13:15] == "CA":
                cas.append(xyz)
    return records, np.array(everything).mean(axis=0), np.array(cas)


def saved(path):
    with open(path) as f:
        lines = [l.rstrip("\n") for l in f]
    header = {}
    for l in lines[:9]:
        for name in ("Alpha", "Beta", "Gamma", "X0", "Y0", "Z0"):
            if l.strip().startswith(name + " "):
                header[name] = float(l.split(":")[-1])
    records = [(l[:30], np.array([float(l[30:38]), float(l[38:46]), float(l[46:54])])) for l in lines[9:]]
    return header, records


def gemmi_positions(path):
    try:
        import gemmi
    except ImportError:
        return None
    st = gemmi.read_pdb(path)
    return np.array([a.pos.tolist() for r in st[0] for res in r for a in res])


def check(label, src, out, rotation, about, shift, failures):
    records, _, _ = source(src)
    header, written = saved(out)
    if len(records) != len(written):
        failures.append(f"{label}: {len(written)} records, numpy keeps {len(records)}")
        return written
    worst = 0.0
    for (head, p), (whead, q) in zip(records, written):
        expected = rotation @ (p - about) + shift
        if head != whead:
            failures.append(f"{label}: columns 1-30 changed: {whead!r}")
        worst = max(worst, np.abs(q - expected).max())
    if worst > 0.0015:
        failures.append(f"{label}: a record is {worst:.5f} A from numpy")
    want = angles_of(rotation)
    got = np.array([header["Alpha"], header["Beta"], header["Gamma"]]) % 360
    d = np.abs((got - want + 180) % 360 - 180)
    if d.max() > 0.06:  # the header shows four significant digits
        failures.append(f"{label}: header angles {got} against numpy {want}")
    centre = np.array([header["X0"], header["Y0"], header["Z0"]])
    if np.abs(centre - shift).max() > 0.005:
        failures.append(f"{label}: header centre {centre} against numpy {shift}")
    positions = gemmi_positions(out)
    if positions is not None:
        mine = np.array([q for _, q in written])
        if positions.shape != mine.shape or np.abs(positions - mine).max() > 1e-6:
            failures.append(f"{label}: gemmi reads other coordinates")
    print(f"{label}: {len(written)} records, largest difference {worst:.5f} A, "
          f"gemmi {'read it' if positions is not None else 'not installed'}")
    return written


def main(src1, out1, src2, out2):
    failures = []
    _, c1, _ = source(src1)
    x1 = np.array([5.0, -3.0, 2.0])
    up = rot(0, -float(np.float32(np.float32(5) * np.float32(3.1415925) / np.float32(180))))
    r1 = euler(10, 20, 30) @ up @ euler(30, 60, 90)
    check("body 1", src1, out1, r1, c1, x1 + [0.0, 3.0, 0.0] + [1.0, 2.0, 3.0], failures)
    _, _, cas2 = source(src2)
    pivot = cas2[4]
    written = check("body 2", src2, out2, euler(40, 30, 20), pivot, pivot, failures)
    cas = [q for head, q in written if head.startswith("ATOM") and head[13:15] == "CA"]
    if np.abs(cas[4] - pivot).max() > 0.0015:
        failures.append(f"body 2: residue 5 moved from {pivot} to {cas[4]}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
