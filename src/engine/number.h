#pragma once

#include "engine/binary.h"
#include "engine/decimal.h"
#include "engine/scientific.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

// How the calculator computes: binary doubles (the default) or 34-digit decimals.
enum class NumberModel { binary, decimal };

// The calculator's value in either model, 16 bytes. The stack, the registers, the undo
// history and the formatter reach it only through this unit, so that a model is an
// implementation of the functions below, not a branch in their callers.
class Number {
public:
    // Binary zero.
    constexpr Number() noexcept = default;
    // A binary value. Implicit, since the binary model's doubles are written as literals all
    // over the callers that predate the decimal model.
    constexpr Number(double value) noexcept // NOLINT(google-explicit-constructor)
        : low_(std::bit_cast<std::uint64_t>(value)) {}
    // A decimal value; every NaN becomes the one quiet NaN, so no decimal ever looks binary.
    static Number fromDecimal(decimal::Decimal value) noexcept;

    NumberModel model() const noexcept {
        return high_ == BinaryTag ? NumberModel::binary : NumberModel::decimal;
    }
    bool isBinary() const noexcept { return high_ == BinaryTag; }
    // Preconditions: the value is of that model.
    double binaryValue() const noexcept { return std::bit_cast<double>(low_); }
    decimal::Decimal decimalValue() const noexcept { return {low_, high_}; }

    // Equal values of one model, as IEEE compares them: NaN equals nothing, -0 equals 0.
    friend bool operator==(const Number& a, const Number& b) noexcept;
    // The same model and encoding, bit for bit.
    bool sameBits(const Number& other) const noexcept {
        return low_ == other.low_ && high_ == other.high_;
    }

private:
    // The high word of a binary value: a signalling NaN of decimal128, which the decimal model
    // never holds (its arithmetic gives quiet NaNs and fromDecimal() makes every NaN quiet).
    static constexpr std::uint64_t BinaryTag = 0xFE0B'1A27'0000'0000;

    std::uint64_t low_ = 0;
    std::uint64_t high_ = BinaryTag;
};

// Converts a typed number into the model: see binary::parseTyped() and decimal::parseTyped().
// Returns nothing for a text that is not a literal (the engine then uses 0).
std::optional<Number> parseTypedNumber(std::string_view text,
                                       NumberModel model = NumberModel::binary);

namespace number {

Number zero(NumberModel model = NumberModel::binary) noexcept;
Number infinity(bool negative = false, NumberModel model = NumberModel::binary) noexcept;
bool isNaN(Number x) noexcept;
bool isZero(Number x) noexcept;
bool isInfinite(Number x) noexcept;

// The value in the model: binary to decimal through the double's shortest text (0.1 stays
// 0.1), decimal to binary to the nearest double. A value of the model is returned as it is.
Number convert(Number value, NumberModel model);

// The functions of the keys. Both operands are of one model; a binary operand meeting a
// decimal one is converted first, so the result is decimal.
Number add(Number y, Number x) noexcept;
Number subtract(Number y, Number x) noexcept;
Number multiply(Number y, Number x) noexcept;
Number divide(Number y, Number x) noexcept;
// X with its sign flipped and nothing else: 0 becomes negative zero, a NaN stays a NaN.
Number negate(Number x) noexcept;

Number squareRoot(Number x) noexcept;
Number square(Number x) noexcept;
Number reciprocal(Number x) noexcept;
Number exponential(Number x) noexcept;
Number naturalLog(Number x) noexcept;
Number powerOfTen(Number x) noexcept;
Number commonLog(Number x) noexcept;
Number sine(Number angle, AngleUnit unit) noexcept;
Number cosine(Number angle, AngleUnit unit) noexcept;
Number tangent(Number angle, AngleUnit unit) noexcept;
Number arcSine(Number x, AngleUnit unit) noexcept;
Number arcCosine(Number x, AngleUnit unit) noexcept;
Number arcTangent(Number x, AngleUnit unit) noexcept;
Number factorial(Number x);
Number power(Number y, Number x) noexcept;
Number root(Number y, Number x) noexcept;
Number percent(Number y, Number x) noexcept;
Number percentChange(Number y, Number x) noexcept;
// The value of the model nearest π.
Number pi(NumberModel model) noexcept;

// Room enough for every text the writers below write.
inline constexpr std::size_t TextCapacity = 64;
static_assert(TextCapacity >= binary::TextCapacity && TextCapacity >= decimal::TextCapacity);

// The texts of a value that is not NaN, as its model writes them: binary::writeAutomatic(),
// decimal::writeAutomatic() and so on. Each writes to out and returns the end.
char* writeAutomatic(Number value, char* out) noexcept;
char* writeFixed(Number value, int decimals, char* out) noexcept;
char* writeScientific(Number value, int decimals, bool engineering, char* out) noexcept;
// Every digit the value holds where writeAutomatic() rounds them (the decimal model's 34);
// nothing written (returns out) when the automatic text already shows them all.
char* writeFull(Number value, char* out) noexcept;

// The model's name in saved state: "binary" or "decimal"; nothing for another text.
std::string_view modelName(NumberModel model) noexcept;
std::optional<NumberModel> modelNamed(std::string_view name) noexcept;
// The exact text of a value in saved state, which readExact() reads back to the same value
// of the same model: binary::writeExact(), or for a decimal all its digits, with "nan", "inf",
// "-inf" and "-0". Writes at most TextCapacity characters; returns the end.
char* writeExact(Number value, char* out) noexcept;
// Reads a whole text that writeExact() writes for the model; nothing for any other text,
// "+1", " 1" and "1x" included.
std::optional<Number> readExact(std::string_view text, NumberModel model) noexcept;

} // namespace number
} // namespace orvane
