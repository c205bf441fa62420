# Times numpy.interp on the grids of benchmarks/pelmo/curvedesk/merge_bench.cpp's
# twelve_regriddings_of_4997_points (12 curves of 4996-4997 points, each offset from the next
# by a twelfth of the step, carried onto the first curve's grid), for the side-by-side
# comparison with the desk's regridding: intensities and errors, as the desk carries both.
# Prints the median of repeated runs in milliseconds.
import statistics
import timeit

import numpy as np

STEP = 1e-4
POINTS = 4997


def benchmark_curve(k):
    points = POINTS if k == 0 else POINTS - 1
    s = 0.001 + (np.arange(points) + k / 12.0) * STEP
    intensity = (1.0 + k / 10.0) * np.exp(-s * s * 400.0 / 3.0) + 1e-3
    return s, intensity, 0.02 * intensity


def main():
    curves = [benchmark_curve(k) for k in range(12)]
    grid = curves[0][0]

    def twelve_interpolations():
        for s, intensity, sigma in curves:
            np.interp(grid, s, intensity)
            np.interp(grid, s, sigma)

    runs = timeit.repeat(twelve_interpolations, number=20, repeat=15)
    print(f"numpy.interp, 12 curves (I and sigma): {statistics.median(runs) / 20 * 1e3:.3f} ms")


if __name__ == "__main__":
    main()
