"""Starting points and values of the optimisation package's test problems, computed apart with
numpy from the functions' textbook forms, one line per case: the label, n, F and the start."""
import numpy as np

def rosen_start(n, s):
    x = np.empty(n)
    x[0] = -1.0
    for k in range(1, n):
        x[k] = x[k - 1] ** 2 - 0.2
    x[2::3] *= s
    return x

def rosen(x, s, orv):
    u = x.copy()
    u[2::3] /= s
    if orv:
        r = np.concatenate(([1 - x[0]], 10 * (u[1:] - u[:-1] ** 2)))
    else:
        r = np.concatenate((1 - u[0::2], 10 * (u[1::2] - u[0::2] ** 2)))
    return np.sum(r ** 2)

def powell(x):
    a, b, c, d = x[0::4], x[1::4], x[2::4], x[3::4]
    return np.sum((a + 10 * b) ** 2 + 5 * (c - d) ** 2 + (b - 2 * c) ** 4 + 10 * (a - d) ** 4)

def wood(x):
    return (100 * (x[0]**2 - x[1]**2)**2 + (1 - x[0])**2 + 90 * (x[2]**2 - x[3])**2
            + (1 - x[2])**2 + 10.1 * ((1 - x[1])**2 + (1 - x[3])**2) + 19.8 * (1 - x[1]) * (1 - x[3]))

def trig(x):
    n = len(x)
    c, s = np.cos(x - 1), np.sin(x - 1)
    i = np.arange(1, n + 1)
    r1 = n - (c.sum() + n * (i * (1 - c) - s))
    r2 = 0.01 * np.concatenate(([1 - x[0]], 3.333 * (x[1:] - x[:-1] ** 2)))
    return np.sum(r1 ** 2) + np.sum(r2 ** 2)

def helix(x):
    theta = 0.25 if x[0] == 0 else np.arctan(x[1] / x[0]) / (2 * np.pi) + (0.5 if x[0] < 0 else 0)
    return 100 * (x[2] - 10 * theta) ** 2 + 100 * (np.hypot(x[0], x[1]) - 1) ** 2 + x[2] ** 2

def chute(x):
    n = len(x)
    a = np.sqrt(np.pi) * x[0]
    if n == 2:
        return 100 * (x[1] - np.sin(a)) ** 2 + (1 - x[0]) ** 2
    j = np.arange(2, n)
    return (100 * (x[-1] - np.cos(a) ** (n - 2)) ** 2 + (1 - x[0]) ** 2
            + 100 * np.sum((x[1:-1] - np.sin(a) * np.cos(a) ** (j - 2)) ** 2))

def expfit(x):
    t = 0.2 * np.arange(1, 11)
    return np.sum((np.exp(-t) + 2 * np.exp(-2 * t) - x[2] * np.exp(-x[3] * t) - x[0] * np.exp(-x[1] * t)) ** 2)

def polyfit(x, smooth):
    n = len(x)
    t = 0.01 * np.arange(101)
    powers = np.vander(t, n, increasing=True)
    p, q = powers @ x, powers.sum(axis=1)
    return np.sum((p - q) ** 2) if smooth else np.sum(np.abs(p - q / n))

A = np.array([[2.0, 1.0], [1.0, 4.0]])
xmin = np.array([1.0, -2.0])
fmin = 3.0
cases = [
    ("rosenbrock2", rosen_start(2, 1.0), lambda x: rosen(x, 1.0, False)),
    ("rosenbrock4orv", rosen_start(4, 2.0), lambda x: rosen(x, 2.0, True)),
    ("rosenbrock6", rosen_start(6, 3.0), lambda x: rosen(x, 3.0, False)),
    ("powell4", np.tile([3.0, -1, 0, 1], 1), powell),
    ("powell8", np.tile([3.0, -1, 0, 1], 2), powell),
    ("wood", np.array([-3.0, -1, -3, -1]), wood),
    ("trig10", np.full(10, 0.1), trig),
    ("helix", np.array([-1.0, 0, 0]), helix),
    ("skokov", np.array([-14.0, 21]), lambda x: ((x[0] - x[1])**2 - 2) / ((x[0] + x[1])**2 + 2)),
    ("frieden", np.zeros(2), lambda x: 0.2575*x[0]**2 - 0.8574*x[0]*x[1] - 0.1726*x[0] + 0.7525*x[1]**2 + 0.2097*x[1] - 0.9322),
    ("quadratic", np.zeros(2), lambda x: 0.5 * (x - xmin) @ A @ (x - xmin) + fmin),
    ("chute2", np.array([-4.0, -0.5]), chute),
    ("chute3", np.array([-4.0, -0.5, 0.5]), chute),
    ("onedim", np.array([1.0]), lambda x: 0.001 * x[0]**3 - 0.2 * x[0] - 5),
    ("expfit", np.array([0.5, 0, 2.5, 3]), expfit),
    ("poly2", np.full(2, 2.0), lambda x: polyfit(x, True)),
    ("poly5", np.full(5, 2.0), lambda x: polyfit(x, True)),
    ("nonsmooth5", np.zeros(5), lambda x: polyfit(x, False)),
    ("constant", np.zeros(1), lambda x: 0.0),
]
for label, x, f in cases:
    print(label, len(x), repr(float(f(x))), " ".join(repr(float(v)) for v in x))
