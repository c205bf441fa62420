#!/usr/bin/python3
"""The desk's Porod volume worked again with numpy, step by step, from the curve file alone
and the desk's Guinier figures (its automatic Guinier range is checked elsewhere):
the background of the outer curve (line of s^4 I against s^4 from twice the index of the
largest s^2 I, lowered while the last tenth sums below it), the invariant measured by the
trapezoid rule plus its Guinier extrapolation to s = 0, the tail correction of the invariant
and the volume. Also the plain invariant 2 pi^2 I(0)/Q of the curve less the given constant
background, with the curve's own Guinier line over its first points (independent of the
desk's figures).

Arguments: file nbeg nend background rg i0 volume [plain_background]
Prints "start <index of the largest s^2 I> tail <first tail point> status <...> background <K>
volume <V> plain <2 pi^2 I0/Q>" and exits 1 when the desk's figures differ from numpy's."""
import sys

import numpy as np


def main():
    name, nbeg, nend = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    desk_k, rg, i0, desk_v = (float(a) for a in sys.argv[4:8])
    plain_background = float(sys.argv[8]) if len(sys.argv) > 8 else None
    data = np.loadtxt(name, skiprows=2)
    data = data[(data[:, 1] != 0) & (data[:, 0] >= 0)]
    s, i = data[:, 0], data[:, 1]
    s, i = s[nbeg - 1:nend], i[nbeg - 1:nend].copy()
    n = len(s)
    # Background of the outer curve.
    first_max = int(np.argmax(s * s * i)) + 1
    start = max(min(2 * first_max, n), 1)
    tail = int(0.9 * n)
    status, k = 0, 0.0
    if start > tail:
        status = -2
    else:
        x = s[start - 1:] ** 4
        y = x * i[start - 1:]
        m = len(x)
        k = (m * np.sum(x * y) - x.sum() * y.sum()) / (m * np.sum(x * x) - x.sum() ** 2)
        while True:
            if k <= 0:
                status = -1
                break
            if np.sum(i[tail - 1:] - k) >= 0:
                break
            k, status = 0.9 * np.mean(i[tail - 1:]), 1
    i = i - k
    # Invariant: the Guinier extrapolation to s = 0 and the measured part.
    m = min(n, 10)
    d = (s[m - 1] - s[0]) / (m - 1)
    steps = min(int(s[0] / d), 256)
    if steps > 1:
        t = np.arange(steps) * (s[0] / steps)
        nodes_s = np.append(t, s[0])
        nodes_i = np.append(i0 * np.exp(-(rg * t) ** 2 / 3), i[0])
    else:
        nodes_s, nodes_i = np.array([0.0, s[0]]), np.array([i0, i[0]])
    q_ext = np.trapz(nodes_s ** 2 * nodes_i, nodes_s)
    q_meas = np.trapz(s * s * i, s)
    tail_points = max(min(n // 10, 20), 1)
    tail_sum = max(i[-tail_points:].sum(), tail_points * 1e-5 * i0)
    decades = np.log10(i0 / tail_sum)
    correction = -0.0217 * decades ** 2 + 0.2185 * abs(decades) + 0.3998
    volume = 19.7328 * i0 * correction / (q_ext + q_meas)
    # The plain invariant of the curve less a given background.
    plain = float('nan')
    if plain_background is not None:
        full = np.loadtxt(name, skiprows=2)
        fs, fi = full[nbeg - 1:nend, 0], full[nbeg - 1:nend, 1] - plain_background
        line = np.polyfit(fs[:15] ** 2, np.log(fi[:15]), 1)
        g_rg, g_i0 = np.sqrt(-3 * line[0]), np.exp(line[1])
        t = np.linspace(0, fs[0], 50)
        q = np.trapz(fs * fs * fi, fs) + np.trapz(t * t * g_i0 * np.exp(-(g_rg * t) ** 2 / 3), t)
        plain = 2 * np.pi ** 2 * g_i0 / q
    print("start %d tail %d status %d background %.10g volume %.10g plain %.6g"
          % (first_max, tail, status, k, volume, plain))
    ok = abs(k - desk_k) <= 1e-9 * max(abs(k), 1e-300) + 1e-300 and \
        abs(volume - desk_v) <= 1e-6 * abs(volume)
    if not ok:
        print("desk background %.10g volume %.10g" % (desk_k, desk_v))
    sys.exit(0 if ok else 1)


main()
