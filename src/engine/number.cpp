/*
 * Gives each operation on a Number one entry point that picks the binary or the decimal
 * implementation from the value's own tag, or from the model asked for where there is no value to
 * look at. Doubles come back as binary Numbers through the implicit constructor, while decimals
 * come back through wrap(), which keeps them distinguishable from binary ones. Two operands stay
 * binary only if both are; otherwise both are computed as decimals. writeExact() and readExact()
 * form a pair for saved state, so the spellings in one must match the other.
 */
#include "engine/number.h"

#include "engine/text_writing.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvane {
namespace {

using decimal::Decimal;

Number wrap(Decimal value) noexcept {
    return Number::fromDecimal(value);
}

Decimal asDecimal(Number value) noexcept {
    return value.isBinary() ? decimal::fromDouble(value.binaryValue()) : value.decimalValue();
}

// A one-operand function in its two models.
template <typename Binary, typename Dec>
Number unary(Number x, Binary binaryFunction, Dec decimalFunction) noexcept {
    if (x.isBinary()) {
        return binaryFunction(x.binaryValue());
    }
    return wrap(decimalFunction(x.decimalValue()));
}

// A two-operand function in its two models; mixed operands compute in decimal.
template <typename Binary, typename Dec>
Number binaryOperation(Number y, Number x, Binary binaryFunction, Dec decimalFunction) noexcept {
    // One decimal operand is enough to leave binary: a binary 0.1 added to a decimal 0.2 becomes
    // decimal 0.1 first, and the sum is a decimal 0.3. The order y, x is kept throughout, which
    // matters to subtraction, division, powers and roots.
    if (y.isBinary() && x.isBinary()) {
        return binaryFunction(y.binaryValue(), x.binaryValue());
    }
    return wrap(decimalFunction(asDecimal(y), asDecimal(x)));
}

// A trigonometric function in its two models.
template <double (*Binary)(double, AngleUnit), Decimal (*Dec)(Decimal, AngleUnit) noexcept>
Number angled(Number x, AngleUnit unit) noexcept {
    // The functions are template arguments, and noexcept is part of Dec's type, so a decimal
    // function not declared noexcept does not compile here.
    if (x.isBinary()) {
        return Binary(x.binaryValue(), unit);
    }
    return wrap(Dec(x.decimalValue(), unit));
}

} // namespace

Number Number::fromDecimal(decimal::Decimal value) noexcept {
    if (decimal::isNaN(value)) {
        // Replaces the whole value, so the NaN's sign and payload go too: two decimal NaNs match
        // under sameBits() although == calls them different.
        value = decimal::nan();
    }
    Number n;
    // n starts as binary zero, so both words must be overwritten; with high_ left alone the
    // decimal would read as a double.
    n.low_ = value.low;
    n.high_ = value.high;
    return n;
}

bool operator==(const Number& a, const Number& b) noexcept {
    // Values of different models are unequal even when they stand for the same number: binary 1 is
    // not decimal 1. Use convert() first to compare across models.
    if (a.isBinary() != b.isBinary()) {
        return false;
    }
    if (a.isBinary()) {
        return a.binaryValue() == b.binaryValue();
    }
    // Compares values, not encodings, since a decimal format can hold one number in several ways,
    // such as 1 and 1.0; sameBits() tells those apart.
    return decimal::equal(a.decimalValue(), b.decimalValue());
}

std::optional<Number> parseTypedNumber(std::string_view text, NumberModel model) {
    if (model == NumberModel::binary) {
        if (const auto value = binary::parseTyped(text)) {
            return Number(*value);
        }
        return std::nullopt;
    }
    if (const auto value = decimal::parseTyped(text)) {
        return wrap(*value);
    }
    return std::nullopt;
}

namespace number {

Number zero(NumberModel model) noexcept {
    return model == NumberModel::binary ? Number(0.0) : wrap(decimal::zero());
}

Number infinity(bool negative, NumberModel model) noexcept {
    return model == NumberModel::binary ? Number(binary::infinity(negative))
                                        : wrap(decimal::infinity(negative));
}

bool isNaN(Number x) noexcept {
    return x.isBinary() ? binary::isNaN(x.binaryValue()) : decimal::isNaN(x.decimalValue());
}

bool isZero(Number x) noexcept {
    // Negative zero counts as zero, since -0.0 == 0.0; a NaN does not.
    return x.isBinary() ? x.binaryValue() == 0.0 : decimal::isZero(x.decimalValue());
}

bool isInfinite(Number x) noexcept {
    return x.isBinary() ? std::isinf(x.binaryValue()) : decimal::isInfinite(x.decimalValue());
}

Number convert(Number value, NumberModel model) {
    if (value.model() == model) {
        return value;
    }
    // The models differ from here on, so a decimal target means the value is binary, which meets
    // the precondition of binaryValue(). Going to binary can lose digits: a 34-digit 1/3 keeps
    // about 16.
    return model == NumberModel::decimal ? wrap(decimal::fromDouble(value.binaryValue()))
                                         : Number(decimal::toDouble(value.decimalValue()));
}

Number add(Number y, Number x) noexcept {
    return binaryOperation(y, x, binary::add, decimal::add);
}
Number subtract(Number y, Number x) noexcept {
    return binaryOperation(y, x, binary::subtract, decimal::subtract);
}
Number multiply(Number y, Number x) noexcept {
    return binaryOperation(y, x, binary::multiply, decimal::multiply);
}
Number divide(Number y, Number x) noexcept {
    return binaryOperation(y, x, binary::divide, decimal::divide);
}
Number negate(Number x) noexcept {
    return unary(x, binary::negate, decimal::negate);
}

Number squareRoot(Number x) noexcept {
    // The orvane:: is essential here and below: a bare squareRoot would name this very function,
    // which accepts a double through Number's implicit constructor, and a binary value would
    // recurse without end.
    return unary(x, orvane::squareRoot, decimal::squareRoot);
}
Number square(Number x) noexcept {
    return unary(x, orvane::square, decimal::square);
}
Number reciprocal(Number x) noexcept {
    // In binary, 0 gives NaN rather than an infinity; both logarithms do the same.
    return unary(x, orvane::reciprocal, decimal::reciprocal);
}
Number exponential(Number x) noexcept {
    return unary(x, orvane::exponential, decimal::exponential);
}
Number naturalLog(Number x) noexcept {
    return unary(x, orvane::naturalLog, decimal::naturalLog);
}
Number powerOfTen(Number x) noexcept {
    return unary(x, orvane::powerOfTen, decimal::powerOfTen);
}
Number commonLog(Number x) noexcept {
    return unary(x, orvane::commonLog, decimal::commonLog);
}

Number sine(Number x, AngleUnit unit) noexcept {
    return angled<orvane::sine, decimal::sine>(x, unit);
}
Number cosine(Number x, AngleUnit unit) noexcept {
    return angled<orvane::cosine, decimal::cosine>(x, unit);
}
Number tangent(Number x, AngleUnit unit) noexcept {
    // In binary, odd quarter turns in degrees or gradians give NaN: 270 degrees leaves 90 after
    // removing half turns of 180.
    return angled<orvane::tangent, decimal::tangent>(x, unit);
}
Number arcSine(Number x, AngleUnit unit) noexcept {
    // For the inverse functions the unit applies to the result, not to x.
    return angled<orvane::arcSine, decimal::arcSine>(x, unit);
}
Number arcCosine(Number x, AngleUnit unit) noexcept {
    return angled<orvane::arcCosine, decimal::arcCosine>(x, unit);
}
Number arcTangent(Number x, AngleUnit unit) noexcept {
    return angled<orvane::arcTangent, decimal::arcTangent>(x, unit);
}

Number factorial(Number x) {
    // Binary takes fractions through the gamma function, so 0.5 gives about 0.886; negative whole
    // numbers give NaN, and 171 or more gives infinity.
    return unary(x, orvane::factorial, decimal::factorial);
}
Number power(Number y, Number x) noexcept {
    return binaryOperation(y, x, orvane::power, decimal::power);
}
Number root(Number y, Number x) noexcept {
    return binaryOperation(y, x, orvane::root, decimal::root);
}
Number percent(Number y, Number x) noexcept {
    return binaryOperation(y, x, orvane::percent, decimal::percent);
}
Number percentChange(Number y, Number x) noexcept {
    // The change from y to x relative to y: y = 50 and x = 60 give 100 · 10 / 50 = 20. A binary y
    // of 0 gives NaN.
    return binaryOperation(y, x, orvane::percentChange, decimal::percentChange);
}

Number pi(NumberModel model) noexcept {
    // Each model supplies its own constant, because converting the double would give a decimal
    // with only its 16 or so digits.
    return model == NumberModel::binary ? Number(orvane::pi) : wrap(decimal::pi());
}

char* writeAutomatic(Number value, char* out) noexcept {
    return value.isBinary() ? binary::writeAutomatic(value.binaryValue(), out)
                            : decimal::writeAutomatic(value.decimalValue(), out);
}

char* writeFixed(Number value, int decimals, char* out) noexcept {
    return value.isBinary() ? binary::writeFixed(value.binaryValue(), decimals, out)
                            : decimal::writeFixed(value.decimalValue(), decimals, out);
}

char* writeScientific(Number value, int decimals, bool engineering, char* out) noexcept {
    return value.isBinary()
               ? binary::writeScientific(value.binaryValue(), decimals, engineering, out)
               : decimal::writeScientific(value.decimalValue(), decimals, engineering, out);
}

char* writeFull(Number value, char* out) noexcept {
    return value.isBinary() ? out : decimal::writeFullWhereRounded(value.decimalValue(), out);
}

std::string_view modelName(NumberModel model) noexcept {
    // modelNamed() must accept exactly these spellings, case included, or a saved model name no
    // longer reads back.
    return model == NumberModel::binary ? "binary" : "decimal";
}

std::optional<NumberModel> modelNamed(std::string_view name) noexcept {
    if (name == "binary") {
        return NumberModel::binary;
    }
    if (name == "decimal") {
        return NumberModel::decimal;
    }
    return std::nullopt;
}

char* writeExact(Number value, char* out) noexcept {
    if (value.isBinary()) {
        return binary::writeExact(value.binaryValue(), out);
    }
    const Decimal d = value.decimalValue();
    if (decimal::isNaN(d)) {
        return detail::copyText("nan", out);
    }
    if (decimal::isInfinite(d)) {
        return detail::copyText(decimal::isNegative(d) ? "-inf" : "inf", out);
    }
    if (decimal::isZero(d)) {
        // The sign of a zero is kept, but its exponent is not written.
        return detail::copyText(decimal::isNegative(d) ? "-0" : "0", out);
    }
    return decimal::writeFull(d, out);
}

std::optional<Number> readExact(std::string_view text, NumberModel model) noexcept {
    if (model == NumberModel::binary) {
        if (const auto value = binary::readExact(text)) {
            return Number(*value);
        }
        return std::nullopt;
    }
    if (text == "nan") {
        return wrap(decimal::nan());
    }
    if (text == "inf" || text == "-inf") {
        return wrap(decimal::infinity(text.front() == '-'));
    }
    // writeFull() writes the exponent's sign, which typed text leaves out.
    if (text.size() > TextCapacity) {
        // Keeps the copy below within typed: dropping characters only shortens the text, so 64
        // characters fit and 65 are refused.
        return std::nullopt;
    }
    char typed[TextCapacity];
    std::size_t size = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a plus right after an e is dropped: "1.5e+20" becomes "1.5e20", while a leading
        // plus stays for parseTyped() to judge. The test i > 0 guards the look back at text[i -
        // 1].
        if (text[i] == '+' && i > 0 && text[i - 1] == 'e') {
            continue;
        }
        typed[size++] = text[i];
    }
    if (const auto value = decimal::parseTyped(std::string_view(typed, size))) {
        return wrap(*value);
    }
    return std::nullopt;
}

} // namespace number
} // namespace orvane
