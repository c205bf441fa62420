#!/usr/bin/python3
"""Independent truth for the model bench's previous-positions file, with numpy.

Before a multi-body Refine moves the group, the bench writes the group bodies' records in
their current placement into previous.pdb. The test placed each group body by Euler angles
(degrees, the suite's z-y-z convention with 3.1415925 in single precision) and the position of
its centre; numpy turns every kept source record (ATOM or HETATM, no HOH or WAT, no "H" in
column 13 or 14) about the source's centre as the suite's PDB reader gives it and moves it to
that position. Checked: previous.pdb holds exactly these records, body after body in the order
given, columns 1-30 as in the source, each line 54 characters, coordinates within 0.0015 A.
Usage: previous_numpy.py previous.pdb source alpha beta gamma x y z [source ...];
exit status 0 when all agree.
"""
import sys

import numpy as np

from save_numpy import euler, source


def expected_records(arguments):
    records = []
    for k in range(0, len(arguments), 7):
        path = arguments[k]
        a, b, g, x, y, z = (float(v) for v in arguments[k + 1:k + 7])
        kept, centre, _ = source(path)
        turn = euler(a, b, g)
        shift = np.array([x, y, z])
        records += [(head, turn @ (p - centre) + shift, path) for head, p in kept]
    return records


def main(previous, *arguments):
    with open(previous) as f:
        lines = [l.rstrip("\n") for l in f]
    expected = expected_records(arguments)
    failures = []
    if len(lines) != len(expected):
        failures.append(f"{len(lines)} records, numpy keeps {len(expected)}")
    worst = 0.0
    for line, (head, p, path) in zip(lines, expected):
        if len(line) != 54:
            failures.append(f"a record of {len(line)} characters: {line!r}")
        if line[:30] != head:
            failures.append(f"columns 1-30 of {path} changed: {line!r}")
        q = np.array([float(line[30:38]), float(line[38:46]), float(line[46:54])])
        worst = max(worst, np.abs(q - p).max())
    if worst > 0.0015:
        failures.append(f"a record is {worst:.5f} A from numpy")
    print(f"{len(lines)} records, largest difference {worst:.5f} A")
    for f in failures[:10]:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
