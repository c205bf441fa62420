"""The curve desk's Merge of two curve pieces in numpy, written from the description of the
operation and independent of the desk's code: the regridding scans every edge and gives the
side cells their trapezoids; then the reference, the grid, the trims, the fit and the mean.

Usage: merge_numpy.py FILE1 FROM1 TO1 UNIT1 FILE2 FROM2 TO2 UNIT2 RESULT
(points FROM to TO counted from 1, UNIT the factor that brings s to 1/A). Prints the two fitted
factors; exits non-zero when the RESULT file's data lines differ from numpy's merged curve
by more than its six written digits.
"""
import sys

import numpy as np


def piece(path, first, last, unit):
    a = np.loadtxt(path, skiprows=2)[first - 1:last]
    return a[:, 0] * unit, a[:, 1], a[:, 2]


def rebin(s, I, e, t):
    n, m = len(s), len(t)
    edges = [t[j] - (t[j + 1] - t[j]) / 2 for j in range(m - 1)]
    edges += [t[-1] - (t[-1] - t[-2]) / 2, t[-1] + (t[-1] - t[-2]) / 2]
    below, above = 2 * s[0] - s[1], 2 * s[-1] - s[-2]
    while above > edges[-1]:
        edges.append(edges[-1] + (t[-1] - t[-2]))
    down = [edges[0]]
    while below < down[-1]:
        down.append(down[-1] - (t[1] - t[0]))
    p = len(down) - 1
    q = 0 if p == 0 else 1 if p == 1 else p - 1
    E = [down[k] for k in range(q, 0, -1)] + edges  # E(k) is E[k - 1]
    C = len(E) - 1

    def cell(x):
        found = 0
        for k in range(1, C + 1):
            if E[k - 1] < x:
                found = k
        return found

    W, S, V = np.zeros(C + 1), np.zeros(C + 1), np.zeros(C + 1)
    for i in range(n):
        x = s[i]
        if not (E[0] < x <= E[C]):
            continue
        a = s[i - 1] if i > 0 else below
        b = s[i + 1] if i < n - 1 else above
        h = 1 / (s[1] - s[0]) if i == 0 else 1 / (s[-1] - s[-2]) if i == n - 1 else 2 / (b - a)
        k0, kb, ka = cell(x), cell(b), cell(a)
        if ka == 0 or k0 == 0 or kb == 0:
            continue

        def give(k, w):
            W[k] += w
            S[k] += w * I[i]
            V[k] += w * e[i] ** 2

        if ka == k0 == kb:
            give(k0, 1.0)
            continue
        fr = fl = 0.0
        if kb > k0:
            f = lambda y: h * (b - y) / (b - x)
            for k in range(k0 + 1, kb):
                w = (f(E[k - 1]) + f(E[k])) / 2 * (E[k] - E[k - 1])
                give(k, w)
                fr += w
            w = h * (b - E[kb - 1]) ** 2 / (2 * (b - x))
            give(kb, w)
            fr += w
        if ka < k0:
            g = lambda y: h * (y - a) / (x - a)
            for k in range(ka + 1, k0):
                w = (g(E[k - 1]) + g(E[k])) / 2 * (E[k] - E[k - 1])
                give(k, w)
                fl += w
            w = h * (E[ka] - a) ** 2 / (2 * (x - a))
            give(ka, w)
            fl += w
        give(k0, abs(1 - fr - fl))
    k = np.arange(1, m + 1) + q
    empty = W[k] == 0
    Wk = np.where(empty, 1.0, W[k])
    return np.where(empty, 0.0, S[k] / Wk), np.where(empty, 0.0, np.sqrt(np.abs(V[k])) / Wk)


def drop_last_non_zero(I, e):
    nz = np.nonzero(I)[0]
    if len(nz):
        I[nz[-1]] = 0.0
        e[nz[-1]] = 0.0


def main(args):
    curves = [piece(args[0], int(args[1]), int(args[2]), float(args[3])),
              piece(args[4], int(args[5]), int(args[6]), float(args[7]))]
    first = [c[0][0] for c in curves]
    last = [c[0][-1] for c in curves]
    r = 1 if first[0] > first[1] else 0
    low, high = int(np.argmin(first)), int(np.argmax(last))
    ref = curves[r][0]
    grid = np.concatenate([curves[low][0][curves[low][0] < ref[0]], ref, curves[high][0][curves[high][0] > ref[-1]]])
    on = [rebin(c[0], c[1], c[2], grid) for c in curves]
    for I, e in on:
        drop_last_non_zero(I, e)
    factors = []
    for k, (I, e) in enumerate(on):
        lo, hi = (first[k], last[r]) if last[r] < last[k] else (first[r], last[k])
        use = (grid > lo) & (grid < hi) & (I != 0) & (on[r][0] != 0)
        factors.append(np.dot(I[use], on[r][0][use]) / max(np.dot(I[use], I[use]), 1e-30))
    scaled = [(f * I, f * e) for f, (I, e) in zip(factors, on)]
    merged = []
    for j in range(len(grid)):
        parts = [(I[j], e[j]) for I, e in scaled if I[j] != 0 and e[j] != 0]
        if parts:
            mean = np.mean([p[0] for p in parts])
            error = np.sqrt(np.sum([p[1] ** 2 for p in parts])) / len(parts)
            if mean != 0:
                merged.append((grid[j], mean, error))
    merged = np.array(merged)
    print('%.17e %.17e' % tuple(factors))
    lines = open(args[8]).read().splitlines()
    parameters = 2
    got = np.array([[float(v) for v in line.split()] for line in lines[1 + parameters:1 + parameters + len(merged)]])
    if len(lines) <= 1 + parameters + len(merged) or not lines[1 + parameters + len(merged)].startswith('---'):
        sys.exit('the result holds another number of data lines than numpy\'s %d' % len(merged))
    worst = np.max(np.abs(got - merged) / np.abs(merged))
    if worst > 5e-6:
        sys.exit('worst relative difference %g' % worst)


if __name__ == '__main__':
    main(sys.argv[1:])
