#!/usr/bin/python3
"""Checks that every scientific function result is the double nearest the exact value.

Runs the case program given as the only argument; it prints one line per case:
    <function> <unit> <y> <x> <result>
with the numbers as hexadecimal doubles (y is "-" for one-operand functions). Each value is
recomputed here with exact rationals or with mpmath at 320 bits and more, rounded to the nearest
double (ties to even, subnormals, overflow) and compared bit for bit. A zero result may have
either sign: the tables of the unit test pin the signs.
"""

import math
import subprocess
import sys
from fractions import Fraction

import mpmath
from mpmath import mp

NAN = float("nan")
INF = float("inf")


class Undecided(Exception):
    pass


def nearest(q):
    """The double nearest the rational q, ties to even."""
    if q == 0:
        return 0.0
    sign = -1.0 if q < 0 else 1.0
    q = abs(q)
    e = q.numerator.bit_length() - q.denominator.bit_length()
    if Fraction(2) ** e > q:
        e -= 1
    unit = max(e - 52, -1074)
    scaled = q / Fraction(2) ** unit
    n = math.floor(scaled)
    rest = scaled - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    if Fraction(n) * Fraction(2) ** unit >= Fraction(2) ** 1024:
        return sign * INF
    return sign * math.ldexp(n, unit)


def exact(v):
    sign, man, exp, _ = v._mpf_
    return (-1) ** sign * Fraction(man) * Fraction(2) ** exp


def approximate(compute):
    """Rounds a value that compute() gives at the current mpmath precision, within a few of its
    last bits, raising the precision until both ends of that error round alike."""
    for bits in (320, 1280, 5120):
        with mp.workprec(bits):
            v = compute()
        if isinstance(v, mpmath.mpc):
            return NAN
        if v == 0:
            return 0.0
        q = exact(v)
        slack = abs(q) / Fraction(2) ** (bits - 16)
        low, high = nearest(q - slack), nearest(q + slack)
        if low == high:
            return low
    raise Undecided()


def mpf(x):
    return mpmath.mpf(x)


def is_integer(x):
    return x == math.floor(x)


def is_odd_integer(x):
    return is_integer(x) and abs(x) < 2.0 ** 53 and int(x) % 2 == 1


# Exact values at the rational angles where they are rational (Niven): degrees in [0, 360).
SINE_EXACT = {0: 0, 30: Fraction(1, 2), 90: 1, 150: Fraction(1, 2), 180: 0,
              210: Fraction(-1, 2), 270: -1, 330: Fraction(-1, 2)}
TURN = {"degrees": 360, "gradians": 400}


def in_degrees(angle, unit):
    return Fraction(angle) * 360 / TURN[unit] % 360


def sine_of_degrees(d):
    if d in SINE_EXACT:
        return nearest(Fraction(SINE_EXACT[d]))
    return approximate(lambda: mpmath.sinpi(mpf(d.numerator) / d.denominator / 180))


def sine(x, unit):
    if unit == "radians":
        return approximate(lambda: mpmath.sin(mpf(x)))
    return sine_of_degrees(in_degrees(x, unit))


def cosine(x, unit):
    if unit == "radians":
        return approximate(lambda: mpmath.cos(mpf(x)))
    return sine_of_degrees((in_degrees(x, unit) + 90) % 360)


def tangent(x, unit):
    if unit == "radians":
        return approximate(lambda: mpmath.tan(mpf(x)))
    d = in_degrees(x, unit) % 180
    if d == 90:
        return NAN
    if d in (0, 45, 135):
        return nearest(Fraction({0: 0, 45: 1, 135: -1}[d]))
    return approximate(lambda: mpmath.tan(mpmath.pi * mpf(d.numerator) / d.denominator / 180))


def inverse(function, exact_values):
    def result(x, unit):
        if function in ("asin", "acos") and abs(x) > 1:
            return NAN
        if unit == "radians":
            return approximate(lambda: getattr(mpmath, function)(mpf(x)))
        scale = Fraction(TURN[unit], 360)
        if x in exact_values:
            return nearest(exact_values[x] * scale)
        return approximate(lambda: getattr(mpmath, function)(mpf(x)) * 180 / mpmath.pi
                           * TURN[unit] / 360)
    return result


def factorial(x):
    if x < 0 and is_integer(x):
        return NAN
    if is_integer(x) and x < 200:
        return nearest(Fraction(math.factorial(int(x))))
    q = Fraction(x) + 1
    bits = max(q.numerator.bit_length(), q.denominator.bit_length()) + 64

    def compute():
        with mp.workprec(bits):
            argument = mpf(q.numerator) / q.denominator
        return mpmath.gamma(argument)
    return approximate(compute)


def power(y, x):
    if y == 0 and x < 0:
        return NAN
    if y < 0 and not is_integer(x):
        return NAN
    if is_integer(x) and abs(x) <= 64:
        return nearest(Fraction(y) ** int(x))
    sign = -1 if y < 0 and is_odd_integer(x) else 1
    return sign * approximate(lambda: mpmath.power(abs(mpf(y)), mpf(x)))


def root(y, x):
    if x == 0 or (y < 0 and not is_odd_integer(x)) or (y == 0 and x < 0):
        return NAN
    exponent = 1 / Fraction(x)
    if exponent.denominator == 1 and abs(exponent) <= 64:
        return nearest(Fraction(y) ** int(exponent))
    sign = -1 if y < 0 else 1

    def compute():
        e = mpf(exponent.numerator) / exponent.denominator
        return mpmath.power(abs(mpf(y)), e)
    return sign * approximate(compute)


def log10(x):
    if x <= 0:
        return NAN
    if is_integer(x) and x >= 1 and str(int(x)).rstrip("0") == "1":
        return float(len(str(int(x))) - 1)
    return approximate(lambda: mpmath.log10(mpf(x)))


def exp10(x):
    if is_integer(x) and abs(x) <= 400:
        return nearest(Fraction(10) ** int(x))
    return approximate(lambda: mpmath.power(10, mpf(x)))


ONE_OPERAND = {
    "sqrt": lambda x, u: NAN if x < 0 else approximate(lambda: mpmath.sqrt(mpf(x))),
    "square": lambda x, u: nearest(Fraction(x) ** 2),
    "reciprocal": lambda x, u: NAN if x == 0 else nearest(1 / Fraction(x)),
    "exp": lambda x, u: approximate(lambda: mpmath.exp(mpf(x))),
    "ln": lambda x, u: NAN if x <= 0 else approximate(lambda: mpmath.log(mpf(x))),
    "exp10": lambda x, u: exp10(x),
    "log10": lambda x, u: log10(x),
    "sin": sine,
    "cos": cosine,
    "tan": tangent,
    "asin": inverse("asin", {0.0: Fraction(0), 0.5: Fraction(30), -0.5: Fraction(-30),
                             1.0: Fraction(90), -1.0: Fraction(-90)}),
    "acos": inverse("acos", {0.0: Fraction(90), 0.5: Fraction(60), -0.5: Fraction(120),
                             1.0: Fraction(0), -1.0: Fraction(180)}),
    "atan": inverse("atan", {0.0: Fraction(0), 1.0: Fraction(45), -1.0: Fraction(-45)}),
    "factorial": lambda x, u: factorial(x),
}

TWO_OPERANDS = {
    "pow": power,
    "root": root,
    "percent": lambda y, x: nearest(Fraction(y) * Fraction(x) / 100),
    "percentChange": lambda y, x: NAN if y == 0 else
    nearest(100 * (Fraction(x) - Fraction(y)) / Fraction(y)),
}


def same(ours, reference):
    if math.isnan(reference):
        return math.isnan(ours)
    if reference == 0:
        return ours == 0
    return ours == reference and not math.isnan(ours)


def main():
    output = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    cases = failures = undecided = 0
    for line in output.splitlines():
        name, unit, y_text, x_text, result_text = line.split()
        x = float.fromhex(x_text)
        ours = float.fromhex(result_text)
        try:
            if y_text == "-":
                reference = ONE_OPERAND[name](x, unit)
            else:
                reference = TWO_OPERANDS[name](float.fromhex(y_text), x)
        except Undecided:
            undecided += 1
            print(f"UNDECIDED {line}")
            continue
        cases += 1
        if not same(ours, reference):
            failures += 1
            if failures <= 40:
                print(f"FAIL {line}: expected {reference.hex()} ({reference!r}), "
                      f"got {ours!r}")
    print(f"{cases} cases checked, {failures} wrong, {undecided} undecided")
    return 1 if failures or undecided or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
