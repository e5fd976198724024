#!/usr/bin/env python3
"""Reference values of pr_flash_reference_test.cpp: a plain Peng-Robinson
two-phase flash, written apart from the program (no shared code or constants
beyond the textbook equations). Run: python3 pr_flash_reference.py"""
import math

R = 8.314462618  # J/(mol K); cancels in A and B


def pr_flash(tc, pc, omega, z, t, p):
    n = len(z)
    a, b = [], []
    for i in range(n):
        kappa = 0.37464 + 1.54226 * omega[i] - 0.26992 * omega[i] ** 2
        alpha = (1.0 + kappa * (1.0 - math.sqrt(t / tc[i]))) ** 2
        a.append(0.4572355289 * R * R * tc[i] ** 2 / pc[i] * alpha)
        b.append(0.0777960739 * R * tc[i] / pc[i])

    def ln_phi(x, liquid):
        am = sum(x[i] * x[j] * math.sqrt(a[i] * a[j]) for i in range(n) for j in range(n))
        bm = sum(x[i] * b[i] for i in range(n))
        A, B = am * p / (R * t) ** 2, bm * p / (R * t)
        # Z^3 + c2 Z^2 + c1 Z + c0 = 0, by Cardano
        c2, c1, c0 = -(1.0 - B), A - 3.0 * B * B - 2.0 * B, -(A * B - B * B - B ** 3)
        q3, r3 = c1 - c2 * c2 / 3.0, 2.0 * c2 ** 3 / 27.0 - c2 * c1 / 3.0 + c0
        disc = r3 * r3 / 4.0 + q3 ** 3 / 27.0
        if disc > 0.0:
            u, v = -r3 / 2.0 + math.sqrt(disc), -r3 / 2.0 - math.sqrt(disc)
            roots = [math.copysign(abs(u) ** (1 / 3), u) + math.copysign(abs(v) ** (1 / 3), v) - c2 / 3.0]
        else:
            m = 2.0 * math.sqrt(-q3 / 3.0)
            phi = math.acos(max(-1.0, min(1.0, -r3 / (2.0 * math.sqrt(-q3 ** 3 / 27.0)))))
            roots = [m * math.cos((phi + 2.0 * math.pi * k) / 3.0) - c2 / 3.0 for k in range(3)]
        roots = [r for r in roots if r > B]
        Z = min(roots) if liquid else max(roots)
        s2 = math.sqrt(2.0)
        log_term = math.log((Z + (1.0 + s2) * B) / (Z + (1.0 - s2) * B))
        out = []
        for i in range(n):
            sa = sum(x[j] * math.sqrt(a[i] * a[j]) for j in range(n))
            out.append(b[i] / bm * (Z - 1.0) - math.log(Z - B)
                       - A / (2.0 * s2 * B) * (2.0 * sa / am - b[i] / bm) * log_term)
        return out

    k = [pc[i] / p * math.exp(5.373 * (1.0 + omega[i]) * (1.0 - tc[i] / t)) for i in range(n)]
    for _ in range(5000):
        lo, hi = 0.0, 1.0
        for _ in range(200):  # Rachford-Rice by bisection
            beta = 0.5 * (lo + hi)
            g = sum(z[i] * (k[i] - 1.0) / (1.0 + beta * (k[i] - 1.0)) for i in range(n))
            lo, hi = (beta, hi) if g > 0.0 else (lo, beta)
        x = [z[i] / (1.0 + beta * (k[i] - 1.0)) for i in range(n)]
        y = [k[i] * x[i] for i in range(n)]
        sx, sy = sum(x), sum(y)
        lx, ly = ln_phi([v / sx for v in x], True), ln_phi([v / sy for v in y], False)
        k_new = [math.exp(lx[i] - ly[i]) for i in range(n)]
        change = max(abs(math.log(k_new[i] / k[i])) for i in range(n))
        k = k_new
        if change < 1e-14:
            break
    return beta, k


if __name__ == "__main__":
    beta, k = pr_flash([190.56, 305.32, 369.83, 425.12], [45.99e5, 48.72e5, 42.48e5, 37.96e5],
                       [0.0115, 0.0995, 0.1523, 0.2002], [0.8, 0.1, 0.05, 0.05], 250.0, 30e5)
    print("beta_vap %.12f" % beta)
    print("K " + " ".join("%.12g" % v for v in k))
