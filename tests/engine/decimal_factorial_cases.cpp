// Prints x and x! of the decimal model for random and edge arguments, one case a line
// ("<x> <x!>", all digits of each), for check_decimal_factorial.py to recompute without MPFR.
// A fixed seed keeps the cases the same from run to run.

#include "engine/decimal.h"

#include <cstdio>
#include <random>
#include <string>

namespace dec = orvane::decimal;

namespace {

std::mt19937_64 generator{20261218};

// A text of 34 significant digits with `whole` of them before the point, random but for the
// leading digit: not 0, and 1 for four whole digits, since beyond ±2000 the result leaves
// decimal128's range.
std::string digits(int whole, bool negative) {
    std::string text = negative ? "-" : "";
    if (whole <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-whole), '0');
    }
    for (int i = 0; i < 34; ++i) {
        if (i == whole && whole > 0) {
            text += '.';
        }
        const int low = i == 0 ? 1 : 0;
        const int high = i == 0 && whole == 4 ? 1 : 9;
        text += static_cast<char>('0' + std::uniform_int_distribution<int>(low, high)(generator));
    }
    return text;
}

void print(dec::Decimal x) {
    char in[dec::TextCapacity];
    char out[dec::TextCapacity];
    *dec::writeFull(x, in) = '\0';
    *dec::writeFull(dec::factorial(x), out) = '\0';
    std::printf("%s %s\n", in, out);
}

void print(const std::string& text) {
    print(*dec::parseTyped(text));
}

} // namespace

int main() {
    // 34 random digits with 1 to 4 of them before the point, either sign, and small ones.
    for (int i = 0; i < 1000; ++i) {
        print(digits(std::uniform_int_distribution<int>(-3, 4)(generator), i % 2 == 1));
    }
    // Just above and below the negative whole numbers, on both sides of −40.
    for (int i = 0; i < 200; ++i) {
        const int k = std::uniform_int_distribution<int>(1, 60)(generator);
        const int places = std::uniform_int_distribution<int>(1, 32)(generator);
        const std::string step = (i % 2 == 1 ? "-1e-" : "1e-") + std::to_string(places);
        print(dec::add(*dec::parseTyped(std::to_string(-k)), *dec::parseTyped(step)));
    }
    // Near the negative whole numbers and −½, where a factor or the sine nears zero, near the
    // start of the series at 39 and 40, and past the overflow near 2125.
    for (const char* text : {"-1.000000000000000000000000000000001",
                             "-0.9999999999999999999999999999999999",
                             "-7.000000000000000000000000000000001",
                             "-6.999999999999999999999999999999999",
                             "-1999.000000000000000000000000000001",
                             "-0.5",
                             "-0.4999999999999999999999999999999999",
                             "-0.5000000000000000000000000000000001",
                             "-1.5",
                             "-2.5",
                             "0.5",
                             "1e-30",
                             "-1e-30",
                             "1.234567890123456789012345678901234e-20",
                             "38.99999999999999999999999999999999",
                             "39.5",
                             "39.00000000000000000000000000000001",
                             "201",
                             "1000",
                             "2124.5",
                             "2125.5",
                             "2000.000000000000000000000000000001"}) {
        print(text);
    }
    return 0;
}
