#!/usr/bin/python3
"""Writes src/engine/gamma_series.h: Taylor series of Γ(1 + c + h) about c = 1/8, 3/8, 5/8 and
7/8, each coefficient as a sum of two doubles, for the gamma function's double-double path in
scientific.cpp. Run from the repository's top folder: /usr/bin/python3 scripts/gamma_series.py

The coefficients come from the series of ln Γ (the polygamma values at 1 + c) exponentiated
term by term, at 400 bits. For |h| <= 1/8 the series of each centre is checked here against
mpmath's gamma: the truncation error must stay under 2^-112 of the value.
"""

import sys

from mpmath import mp, mpf

TERMS = 37  # h^0 to h^36
CENTRES = (mpf(1) / 8, mpf(3) / 8, mpf(5) / 8, mpf(7) / 8)


def series(z0):
    n = TERMS - 1
    log_terms = [mp.loggamma(z0)] + [mp.polygamma(k - 1, z0) / mp.factorial(k)
                                     for k in range(1, n + 1)]
    terms = [mp.gamma(z0)]
    for m in range(1, n + 1):
        terms.append(sum(k * log_terms[k] * terms[m - k] for k in range(1, m + 1)) / m)
    return terms


def check(z0, terms):
    worst = mpf(0)
    for i in range(-64, 65):
        h = mpf(i) / 512
        value = sum(c * h ** k for k, c in enumerate(terms))
        worst = max(worst, abs(value / mp.gamma(z0 + h) - 1))
    if worst >= mpf(2) ** -112:
        sys.exit(f"series about {z0} too short: error {float(worst)}")


def pair(c):
    hi = float(c)
    return hi, float(c - mpf(hi))


def main():
    mp.prec = 400
    lines = [
        "#pragma once",
        "",
        "// Written by scripts/gamma_series.py; do not edit. Taylor series of Γ(1 + c + h) in h",
        "// about c = 1/8, 3/8, 5/8 and 7/8, coefficients of h^0 to h^36 as high and low doubles;",
        "// for |h| <= 1/8 each is within 2^-112 of the function.",
        "",
        "namespace orvane::detail {",
        "",
        f"inline constexpr int GammaSeriesTerms = {TERMS};",
        "",
        f"inline constexpr double GammaSeries[4][GammaSeriesTerms][2] = {{",
    ]
    for c in CENTRES:
        terms = series(1 + c)
        check(1 + c, terms)
        lines.append("    {")
        for t in terms:
            hi, lo = pair(t)
            lines.append(f"        {{{hi.hex()}, {lo.hex()}}},")
        lines.append("    },")
    lines += ["};", "", "} // namespace orvane::detail", ""]
    with open("src/engine/gamma_series.h", "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
