#!/usr/bin/python3
"""Checks that the decimal model's x! is the 34-digit value nearest Γ(1 + x).

Runs the case program given as the only argument; it prints one line per case, "<x> <x!>",
with all the digits of each. Γ(1 + x) is recomputed with mpmath at 400 bits, which shares
nothing with MPFR; a result must be within half a unit of its 34th digit (one part in 10^9
of a unit is allowed for the reference's own error), or Infinity where the value exceeds
decimal128's largest.
"""

import subprocess
import sys

from mpmath import mp, mpf

LARGEST = mpf("9.999999999999999999999999999999999e6144")


def main():
    mp.prec = 400
    output = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    cases = failures = 0
    for line in output.splitlines():
        x_text, result_text = line.split()
        x = mpf(x_text)
        exact = mp.gamma(x + 1)
        cases += 1
        if abs(exact) > LARGEST:
            good = result_text == ("-Infinity" if exact < 0 else "Infinity")
            error = None
        else:
            unit = mpf(10) ** (mp.floor(mp.log10(abs(exact))) - 33)
            error = abs(mpf(result_text) - exact) / unit if result_text != "NaN" else None
            good = error is not None and error <= mpf("0.500000001")
        if not good:
            failures += 1
            if failures <= 40:
                units = f"{mp.nstr(error, 5)} units" if error is not None else "no value"
                print(f"FAIL x = {x_text}: got {result_text}, exact {mp.nstr(exact, 40)} "
                      f"({units})")
    print(f"{cases} cases checked, {failures} wrong")
    return 1 if failures or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
