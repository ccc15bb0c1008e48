#!/usr/bin/python3
"""Writes src/engine/gamma_series.h, Taylor series of Γ(1 + c + h) in h for the two gamma
functions of the engine. Run from the repository's top folder:
    /usr/bin/python3 scripts/gamma_series.py

- For the binary model's double-double path (scientific.cpp): about c = 1/8, 3/8, 5/8 and 7/8,
  for |h| <= 1/8, each coefficient as a sum of two doubles; truncation under 2^-112.
- For the decimal model (decimal_functions.cpp, at 160 bits): about c = 1/32, 3/32, ..., 31/32,
  for |h| <= 1/32, each coefficient as a hexadecimal text of 168 bits; truncation under 2^-158.

The coefficients come from the series of ln Γ (the polygamma values at 1 + c) exponentiated
term by term, at 400 bits, and each series is checked here against mpmath's gamma.
"""

import sys

from mpmath import mp, mpf

TERMS = 37  # h^0 to h^36
CENTRES = (mpf(1) / 8, mpf(3) / 8, mpf(5) / 8, mpf(7) / 8)
WIDE_TERMS = 32
WIDE_CENTRES = [mpf(2 * i + 1) / 32 for i in range(16)]
WIDE_BITS = 168


def series(z0, terms=TERMS):
    n = terms - 1
    log_terms = [mp.loggamma(z0)] + [mp.polygamma(k - 1, z0) / mp.factorial(k)
                                     for k in range(1, n + 1)]
    terms = [mp.gamma(z0)]
    for m in range(1, n + 1):
        terms.append(sum(k * log_terms[k] * terms[m - k] for k in range(1, m + 1)) / m)
    return terms


def check(z0, terms, radius=mpf(1) / 8, bound=mpf(2) ** -112):
    worst = mpf(0)
    for i in range(-64, 65):
        h = radius * i / 64
        value = sum(c * h ** k for k, c in enumerate(terms))
        worst = max(worst, abs(value / mp.gamma(z0 + h) - 1))
    if worst >= bound:
        sys.exit(f"series about {z0} too short: error {float(worst)}")


def hex_text(c):
    """c rounded to WIDE_BITS bits, as MPFR reads it in base 16."""
    with mp.workprec(WIDE_BITS):
        sign, man, exp, _ = (+c)._mpf_
    return f"{'-' if sign else ''}0x{man:x}p{exp}"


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
    lines += [
        "};",
        "",
        f"inline constexpr int WideGammaSeriesTerms = {WIDE_TERMS};",
        "",
        "// About c = 1/32, 3/32, ..., 31/32, coefficients of h^0 to h^31 rounded to 168 bits, for",
        "// |h| <= 1/32 each within 2^-158 of the function; texts for mpfr_set_str in base 16.",
        "inline constexpr const char* WideGammaSeries[16][WideGammaSeriesTerms] = {",
    ]
    for c in WIDE_CENTRES:
        terms = series(1 + c, WIDE_TERMS)
        check(1 + c, terms, mpf(1) / 32, mpf(2) ** -158)
        lines.append("    {")
        lines += [f'        "{hex_text(t)}",' for t in terms]
        lines.append("    },")
    lines += ["};", "", "} // namespace orvane::detail", ""]
    with open("src/engine/gamma_series.h", "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
