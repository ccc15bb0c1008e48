// Prints the scientific functions' results for random and edge arguments, one case a line,
// for check_scientific_rounding.py to recompute without MPFR:
//     <function> <unit> <y> <x> <result>
// with hexadecimal doubles, y being "-" for one-operand functions. A fixed seed keeps the
// cases the same from run to run.

#include "engine/scientific.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <random>
#include <string_view>
#include <vector>

using namespace orvane;

namespace {

// The size of a random set unless a call gives its own. Changing it shifts the generator for the
// sets that follow, so their cases change too.
constexpr int CasesPerRange = 60;

// Shared by all the helpers, so the cases depend on the order of the draws: a set put in the
// middle of main changes the random cases after it.
std::mt19937_64 generator{20240601};

double uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(generator);
}

// A double with random significand bits and a binary exponent in [low, high], subnormals
// included where low reaches them.
double magnitude(int low, int high) {
    // Drawing the exponent evenly gives tiny and huge values the same share; an even draw of the
    // value itself would hardly ever give a small one.
    const int exponent = std::uniform_int_distribution<int>(low, high)(generator);
    // The shift leaves 52 random bits, which 2^-52 scales into [0, 1) without rounding, so the
    // significand lies in [1, 2).
    const double significand = 1 + std::ldexp(static_cast<double>(generator() >> 12), -52);
    // Below an exponent of -1022 this rounds to a subnormal. With a significand of at least 1 and
    // an exponent of at least -1074 the result is never zero.
    return std::ldexp(significand, exponent);
}

double withRandomSign(double x) {
    return generator() & 1 ? -x : x;
}

// x moved by n ulps.
double ulps(double x, int n) {
    // At most one of the two loops runs, by the sign of n. Stepping up from the largest double
    // reaches infinity and stays there.
    for (; n > 0; --n) {
        x = std::nextafter(x, INFINITY);
    }
    for (; n < 0; ++n) {
        x = std::nextafter(x, -INFINITY);
    }
    return x;
}

// Gives up to 2 * spread + 1 neighbours of each centre, itself included: seven by default.
std::vector<double> around(std::initializer_list<double> centres, int spread = 3) {
    std::vector<double> out;
    for (const double centre : centres) {
        for (int n = -spread; n <= spread; ++n) {
            // Near the largest double the upward steps are infinite and are left out, so
            // 0x1.fffffffffffffp1023 yields four values, not seven.
            if (const double x = ulps(centre, n); std::isfinite(x)) {
                out.push_back(x);
            }
        }
    }
    return out;
}

std::vector<double> draw(const std::function<double()>& next, int count = CasesPerRange) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(next());
    }
    return out;
}

const char* unitName(AngleUnit unit) {
    switch (unit) {
    case AngleUnit::degrees:
        return "degrees";
    case AngleUnit::radians:
        return "radians";
    case AngleUnit::gradians:
        return "gradians";
    }
    return "";
}

// %a writes a double exactly, so no digit is lost on the way to the script. The name goes out with
// its length because a string_view need not end in a null.
void print(std::string_view name, AngleUnit unit, const char* y, double x, double result) {
    std::printf("%.*s %s %s %a %a\n", static_cast<int>(name.size()), name.data(), unitName(unit), y,
                x, result);
}

// These functions take no unit; radians only fills the column, so that the lines keep the same
// five fields.
void one(std::string_view name, double (*f)(double), const std::vector<std::vector<double>>& sets) {
    for (const auto& set : sets) {
        for (const double x : set) {
            print(name, AngleUnit::radians, "-", x, f(x));
        }
    }
}

void angle(std::string_view name, double (*f)(double, AngleUnit), AngleUnit unit,
           const std::vector<std::vector<double>>& sets) {
    for (const auto& set : sets) {
        for (const double x : set) {
            print(name, unit, "-", x, f(x, unit));
        }
    }
}

// Each pair holds y first, then x, and f gets them in that order.
void two(std::string_view name, double (*f)(double, double),
         const std::vector<std::pair<double, double>>& cases) {
    for (const auto& [y, x] : cases) {
        char text[64];
        std::snprintf(text, sizeof text, "%a", y);
        print(name, AngleUnit::radians, text, x, f(y, x));
    }
}

std::vector<std::pair<double, double>> pairs(const std::function<double()>& y,
                                             const std::function<double()>& x,
                                             int count = CasesPerRange) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < count; ++i) {
        // y is drawn in a statement of its own because C++ leaves the order of evaluating call
        // arguments open; drawing both inside the call could swap them under another compiler.
        const double first = y();
        out.emplace_back(first, x());
    }
    return out;
}

void append(std::vector<std::pair<double, double>>& to,
            const std::vector<std::pair<double, double>>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace

int main() {
    // Reaches from the smallest subnormal, 2^-1074, up to the top of the double range.
    const auto anywhere = [] { return magnitude(-1074, 1023); };
    const auto anySigned = [&] { return withRandomSign(anywhere()); };

    one("sqrt", squareRoot, {draw(anywhere)});
    // 2^512 squared is 2^1024, just past the largest double, while 2^-538 squared is 2^-1076, too
    // small even for a subnormal.
    one("square", square, {draw(anySigned), around({0x1p512, 0x1p-538})});
    // The reciprocal of 2^-1024 overflows, and that of 2^1022 is 2^-1022, the smallest normal
    // double, so its upper neighbours give subnormals.
    one("reciprocal", reciprocal, {draw(anySigned), around({0x1p-1024, 0x1p1022})});
    // The ranges run past both ends, the second one stays among subnormal results, and the third
    // takes arguments near 0, where the result is close to 1. The centres are where overflow, zero
    // and subnormals begin.
    one("exp", exponential,
        {draw([] { return uniform(-750, 710); }), draw([] { return uniform(-745.2, -708.3); }),
         draw([] { return withRandomSign(magnitude(-60, 0)); }),
         around({709.782712893384, -745.1332191019411, -708.3964185322641})});
    one("ln", naturalLog, {draw(anywhere), around({1.0, 0x1p-1074, 0x1.fffffffffffffp1023})});
    one("exp10", powerOfTen,
        {draw([] { return uniform(-330, 310); }), draw([] { return uniform(-323.7, -307.6); }),
         draw([] { return std::round(uniform(-330, 310)); }),
         around({308.25471555991675, -323.60724533877976, -307.6526555685888})});
    // 1e22 is the last power of ten that a double holds exactly; 1e23 is already rounded.
    one("log10", commonLog, {draw(anywhere), around({1.0, 10.0, 1e22, 1e23, 0.1})});
    // The whole numbers run past 170, the last one whose factorial fits a double, and negative
    // whole numbers are poles of the function.
    one("factorial", factorial,
        {draw([] { return uniform(-185, 172); }), draw([] { return std::round(uniform(0, 175)); }),
         draw([] { return withRandomSign(magnitude(-70, 2)); }),
         around({170.62437695630272, -1.0, -2.0, -171.0, -185.0}),
         draw([] { return uniform(-3, 3); }),
         // Where the series behind the fast path meet, and half-integers near the ends.
         around({0.25, 0.5, 0.75, 1.25, 1.5, -0.25, -0.5, -0.75, -1.5, 169.5, -169.5}, 2)});

    for (const AngleUnit unit : {AngleUnit::degrees, AngleUnit::radians, AngleUnit::gradians}) {
        // A turn in radians is not a double, so 0 only fills the place; the radians branch below
        // does not use it.
        const double turn = unit == AngleUnit::degrees    ? 360
                            : unit == AngleUnit::gradians ? 400
                                                          : 0;
        std::vector<std::vector<double>> angles = {
            draw([] { return withRandomSign(magnitude(-30, 1023)); }),
            draw([] { return uniform(-720, 720); })};
        if (unit == AngleUnit::radians) {
            angles.push_back(around({pi, pi / 2, 3 * pi / 2, 1e22, 0x1.6ac5b262ca1ffp+849}));
        } else {
            // Whole multiples of an eighth of a turn, and their neighbours.
            angles.push_back(draw([turn] { return std::round(uniform(-40, 40)) * turn / 8; }));
            // In degrees these are 30, 45, 90, 180 and 3.6e17. The last is a whole number of turns
            // where neighbouring doubles lie 64 degrees apart.
            angles.push_back(around({turn / 12, turn / 8, turn / 4, turn / 2, turn * 1e15}, 2));
        }
        angle("sin", sine, unit, angles);
        angle("cos", cosine, unit, angles);
        angle("tan", tangent, unit, angles);

        // The neighbours of 1 and -1 include values one and two ulps outside the domain of asin
        // and acos.
        const std::vector<std::vector<double>> ratios = {
            draw([] { return uniform(-1, 1); }),
            draw([] { return withRandomSign(magnitude(-1074, -1)); }),
            around({1.0, -1.0, 0.5, -0.5}, 2)};
        angle("asin", arcSine, unit, ratios);
        angle("acos", arcCosine, unit, ratios);
        angle("atan", arcTangent, unit, {draw(anySigned), around({1.0, -1.0, 0x1p53})});
    }

    auto powers = pairs([] { return magnitude(-20, 20); }, [] { return uniform(-60, 60); });
    // Negative bases come with whole exponents only, since other powers of them are not real.
    append(powers, pairs([] { return withRandomSign(magnitude(-10, 10)); },
                         [] { return std::round(uniform(-60, 60)); }));
    append(powers, pairs([] { return magnitude(-1074, 1023); }, [] { return uniform(-1.5, 1.5); }));
    // Results near the overflow threshold and through the subnormals.
    for (int i = 0; i < CasesPerRange; ++i) {
        // At least 1 + 2^-10, so its logarithm is above zero and can divide the target.
        const double y = 1 + magnitude(-10, 3);
        // The target is the base-2 logarithm of the result: odd i aims around 2^1024, even i at
        // the subnormals and just below them. With y = 2 and a target of 1024 the exponent is
        // 1024.
        const double target = i % 2 ? uniform(1023.9, 1024.1) : uniform(-1076, -1020);
        powers.emplace_back(y, target / std::log2(y));
    }
    two("pow", power, powers);

    auto roots =
        pairs([] { return magnitude(-1074, 1023); }, [] { return std::round(uniform(2, 40)); });
    // Twice a whole number plus one is odd and never 0, so a negative radicand still has a real
    // root.
    append(roots, pairs([] { return -magnitude(-1074, 1023); },
                        [] { return 2 * std::round(uniform(-20, 20)) + 1; }));
    append(roots, pairs([] { return magnitude(-60, 60); }, [] { return uniform(-10, 10); }));
    // Degrees that are not whole: 8 by 1.5 is 8^(2/3) = 4, and 4 by 0.5 is 4^2 = 16. The last two
    // leave the range, at 2^-2000 and 1e1200.
    append(roots, {{8, 1.5}, {4, 0.5}, {27, 0.75}, {0x1p-1000, 0.5}, {1e300, 0.25}});
    // Roots by a double near 1/n, which are near a whole number without being one.
    append(roots, {{32, 0.2}, {1e6, 1.0 / 3}, {0.001, 1.0 / 3}, {3, 0.1}, {1e-300, -0.1}});
    two("root", root, roots);

    auto percents = pairs(anySigned, [] { return withRandomSign(magnitude(-20, 20)); });
    // The product y * x can overflow while a hundredth of it still fits: y = 2^1023 and x = 50
    // give 2^1022.
    append(percents, pairs([] { return magnitude(1000, 1023); }, [] { return magnitude(0, 10); }));
    append(percents, pairs([] { return magnitude(-1074, -1000); }, [] { return uniform(1, 200); }));
    two("percent", percent, percents);

    auto changes = pairs(anySigned, anySigned);
    append(changes, pairs([] { return magnitude(-3, 3); }, [] { return magnitude(-3, 3); }));
    for (int i = 0; i < CasesPerRange; ++i) {
        const double y = withRandomSign(magnitude(-1000, 1000));
        // x lies a few ulps from y, so their difference cancels nearly all digits. The cast cuts
        // toward zero, which makes equal operands a common case.
        changes.emplace_back(y, ulps(y, static_cast<int>(uniform(-5, 5))));
    }
    two("percentChange", percentChange, changes);
    return 0;
}
