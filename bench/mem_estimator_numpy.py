#!/usr/bin/python3
"""The band estimator's closed form as a careful numpy user writes it: float32
arrays, every band of a batch at once. The peer of BM_EstimateBandsVector and
BM_EstimateBandsScalar (same bands: bench/estimator_bench.cpp). Run by hand on
the same machine and compare the ns per band:

    /usr/bin/python3 bench/mem_estimator_numpy.py

With `--ns-per-band N` it prints only the ns per band of N records at once: the
whole-file benchmarks call it so, to set each run beside numpy in the same run.
Needs python3-numpy (Debian); not part of the build or of CI.
"""

import sys
import time

import numpy as np

F = np.float32
BINS = 144
WIDTH = F(0.043633226)


def record_bands():
    """The 64 bands of the benchmark's swell-and-sea record, as float32 arrays."""
    b = np.arange(64, dtype=F)
    fp = F(0.08)
    f = F(0.025) + F(0.0075) * b
    ratio = fp / f
    r1 = np.maximum(F(0.35), F(0.85) - F(1.5) * np.abs(f - fp))
    r2 = np.maximum(F(0.15), F(0.6) - F(1.8) * np.abs(f - fp))
    t = (F(262.0) + F(40.0) * (f - fp)) * F(0.01745329)
    E = F(2.0e-4) + F(5.0) * np.exp(F(-1.25) * ratio**4) * ratio**5
    return E, r1 * np.cos(t), r1 * np.sin(t), r2 * np.cos(F(2) * t), r2 * np.sin(F(2) * t)


def tables():
    theta = np.arange(1, BINS + 1, dtype=F) * WIDTH
    return np.cos(theta), np.sin(theta), np.cos(theta + theta), np.sin(theta + theta)


def estimate(E, a1, b1, a2, b2, cos1, sin1, cos2, sin2):
    """E times the maximum entropy distribution of every band: shape (bands, 144)."""
    g = F(0.875) - F(0.125) * np.cos(F(np.pi) * (a1 * a1 + b1 * b1 + a2 * a2 + b2 * b2 - F(1)))
    a1, b1, a2, b2 = g * a1, g * b1, g * a2, g * b2
    D = F(1) + a1 * a1 + b1 * b1 + a2 * a2 + b2 * b2
    l1 = F(2) * a1 * (a2 - D) + F(2) * b1 * b2
    l2 = F(-2) * b1 * (a2 + D) + F(2) * a1 * b2
    l3 = a1 * a1 - b1 * b1 - F(2) * a2 * D
    l4 = F(2) * a1 * b1 - F(2) * b2 * D
    n = np.sqrt(l1 * l1 + l2 * l2 + l3 * l3 + l4 * l4)
    scale = np.where(n > F(50), n, F(1))
    keep = np.isfinite(n)
    l1, l2, l3, l4 = (np.where(keep, l / scale, F(0)) for l in (l1, l2, l3, l4))
    q = np.outer(l1, cos1) + np.outer(l2, sin1) + np.outer(l3, cos2) + np.outer(l4, sin2)
    lambda0 = -np.log(np.exp(-q).sum(axis=1) * WIDTH)
    return E[:, None] * np.exp(lambda0[:, None] - q)


def ns_per_band(records, runs=7):
    bands = [np.tile(x, records) for x in record_bands()]
    t = tables()
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        out = estimate(*bands, *t)
        best = min(best, time.perf_counter() - start)
    assert out.dtype == F and np.isfinite(out).all()
    return best * 1e9 / bands[0].size


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--ns-per-band":
        print(f"{ns_per_band(int(sys.argv[2])):.1f}")
        return
    print(f"numpy {np.__version__}, float32, min of 7 runs")
    for records in (1, 100, 1000):
        print(f"  {records:5d} records of 64 bands at once: {ns_per_band(records):8.0f} ns per band")


if __name__ == "__main__":
    main()
