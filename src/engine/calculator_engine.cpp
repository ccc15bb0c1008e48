#include "engine/calculator_engine.h"

#include "engine/key_labels.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace orvane {

namespace {

using keys::isDigit;
using keys::isOperator;
using keys::memoryIndex;

// Far beyond any exponent a double can reach, yet small enough that sums stay in range.
constexpr std::int64_t ExponentCap = std::int64_t{1} << 50;

std::int64_t capped(std::size_t n) noexcept {
    return static_cast<std::int64_t>(std::min<std::size_t>(n, ExponentCap));
}

bool isNumberEntryKey(std::string_view label) noexcept {
    return (label.size() == 1 && (isDigit(label[0]) || label[0] == '.')) || label == keys::Exp ||
           label == keys::Backspace;
}

double negated(double x) noexcept {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) ^ (std::uint64_t{1} << 63));
}

double apply(std::string_view op, double y, double x) noexcept {
    if (op == keys::Add) {
        return y + x;
    }
    if (op == keys::Subtract) {
        return y - x;
    }
    if (op == keys::Multiply) {
        return y * x;
    }
    if (x == 0.0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return y / x;
}

} // namespace

std::optional<double> parseTypedNumber(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    const bool negative = i < n && text[i] == '-';
    if (negative) {
        ++i;
    }
    const std::size_t intBegin = i;
    while (i < n && isDigit(text[i])) {
        ++i;
    }
    const std::size_t intEnd = i;
    if (intEnd == intBegin) {
        return std::nullopt;
    }
    std::size_t fracBegin = i;
    std::size_t fracEnd = i;
    if (i < n && text[i] == '.') {
        fracBegin = ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
        }
        fracEnd = i;
    }
    std::int64_t exponent = 0;
    if (i < n && text[i] == 'e') {
        ++i;
        const bool negativeExponent = i < n && text[i] == '-';
        if (negativeExponent) {
            ++i;
        }
        const std::size_t expBegin = i;
        while (i < n && isDigit(text[i])) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), ExponentCap);
            ++i;
        }
        if (i == expBegin) {
            return std::nullopt;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    if (i != n) {
        return std::nullopt;
    }

    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + n, value);
    if (ec == std::errc{} && end == text.data() + n) {
        return value;
    }
    if (ec != std::errc::result_out_of_range) {
        return std::nullopt;
    }

    // from_chars leaves the value alone when it is out of range; the power of ten of the
    // first significant digit tells an overflow from an underflow.
    std::int64_t magnitude = 0;
    std::size_t first = intBegin;
    while (first < intEnd && text[first] == '0') {
        ++first;
    }
    if (first < intEnd) {
        magnitude = capped(intEnd - first - 1);
    } else {
        first = fracBegin;
        while (first < fracEnd && text[first] == '0') {
            ++first;
        }
        magnitude = -capped(first - fracBegin + 1);
    }
    magnitude += exponent;
    const double result = magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -result : result;
}

std::optional<double> parsePastedNumber(std::string_view text) {
    constexpr std::size_t MaxLength = 4096;
    constexpr std::string_view Space = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(Space);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(Space) - first + 1);
    if (text.size() > MaxLength) {
        return std::nullopt;
    }

    // Rewritten into the typed form -?digits(.digits*)?(e-?digits+)? and read as typed.
    std::string typed;
    if (text.starts_with(keys::Subtract)) {
        typed += '-';
        text.remove_prefix(keys::Subtract.size());
    } else if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        if (text.front() == '-') {
            typed += '-';
        }
        text.remove_prefix(1);
    }
    constexpr std::string_view Infinity = "infinity";
    if (text.size() == Infinity.size() &&
        std::equal(text.begin(), text.end(), Infinity.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
        const double inf = std::numeric_limits<double>::infinity();
        return typed.empty() ? inf : -inf;
    }

    // The integer part, with commas only between complete groups of three.
    std::size_t i = 0;
    std::size_t run = 0;
    bool grouped = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            ++run;
            typed += text[i];
        } else if (text[i] == ',' && run > 0 && (grouped ? run == 3 : run <= 3)) {
            grouped = true;
            run = 0;
        } else {
            break;
        }
    }
    if ((grouped && run != 3) || (i > 0 && text[i - 1] == ',')) {
        return std::nullopt;
    }
    bool digits = run > 0 || grouped;
    if (i < text.size() && text[i] == '.') {
        if (!digits) {
            typed += '0'; // ".5" reads as 0.5
        }
        typed += '.';
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            typed += text[i];
            digits = true;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        typed += 'e';
        ++i;
        if (text.substr(i).starts_with(keys::Subtract)) {
            typed += '-';
            i += keys::Subtract.size();
        } else if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            if (text[i] == '-') {
                typed += '-';
            }
            ++i;
        }
        for (; i < text.size() && isDigit(text[i]); ++i) {
            typed += text[i];
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    return parseTypedNumber(typed);
}

void CalculatorEngine::enterValue(double value) {
    storeMode_ = false;
    clearMode_ = false;
    pushBuffer();
    saveUndo();
    pushToStack(value);
}

void CalculatorEngine::onButton(std::string_view label) {
    if (const auto index = memoryIndex(label)) {
        memoryKey(*index);
        return;
    }
    if (label == keys::Store) {
        storeMode_ = !storeMode_;
        clearMode_ = false;
        return;
    }
    if (label == keys::Undo) {
        undo();
        return;
    }

    storeMode_ = false;
    clearMode_ = false;
    if (isNumberEntryKey(label)) {
        numberEntry(label);
    } else if (label == keys::ChangeSign) {
        if (entering_) {
            changeTypedSign();
        } else if (!stack_.empty()) {
            saveUndo();
            const double x = stack_.top();
            stack_.pop();
            stack_.push(negated(x));
        }
    } else {
        stackCommand(label);
    }
}

std::optional<double> CalculatorEngine::memoryValue(std::string_view label) const noexcept {
    if (const auto index = memoryIndex(label)) {
        return memory_[*index];
    }
    return std::nullopt;
}

void CalculatorEngine::setUndoLimit(std::int64_t limit) noexcept {
    undoLimit_ = limit;
}

void CalculatorEngine::numberEntry(std::string_view label) {
    if (label == keys::Exp) {
        typeExp();
    } else if (label == keys::Backspace) {
        backspace();
    } else if (label == keys::Point) {
        typePoint();
    } else {
        typeDigit(label[0]);
    }
}

void CalculatorEngine::typeDigit(char digit) {
    if (expMode_) {
        const std::size_t digits = exponent_.size() - (exponent_.starts_with('-') ? 1 : 0);
        if (digits < 3) {
            exponent_ += digit;
        }
        rebuildBuffer();
    } else {
        if (buffer_ == "0") {
            buffer_.clear();
        }
        buffer_ += digit;
        mantissa_ = buffer_;
    }
    entering_ = true;
}

void CalculatorEngine::typePoint() {
    if (expMode_ || buffer_.find('.') != std::string::npos) {
        return;
    }
    if (buffer_.empty() || buffer_ == "-") {
        buffer_ += '0';
    }
    buffer_ += '.';
    mantissa_ = buffer_;
    entering_ = true;
}

void CalculatorEngine::typeExp() {
    if (expMode_) {
        return;
    }
    mantissa_ = buffer_.empty() ? std::string("1") : buffer_;
    exponent_.clear();
    expMode_ = true;
    entering_ = true;
    rebuildBuffer();
}

void CalculatorEngine::backspace() {
    if (!entering_) {
        return;
    }
    if (expMode_) {
        if (!exponent_.empty()) {
            exponent_.pop_back();
            rebuildBuffer();
        } else {
            expMode_ = false;
            buffer_ = std::move(mantissa_);
            mantissa_.clear();
        }
        return;
    }
    buffer_.pop_back();
    if (buffer_.empty() || buffer_ == "-") {
        clearInput();
    }
}

void CalculatorEngine::changeTypedSign() {
    std::string& text = expMode_ ? exponent_ : buffer_;
    if (text.starts_with('-')) {
        text.erase(0, 1);
    } else {
        text.insert(0, 1, '-');
    }
    if (expMode_) {
        rebuildBuffer();
    } else {
        mantissa_ = buffer_;
    }
}

void CalculatorEngine::stackCommand(std::string_view label) {
    if (label == keys::Enter) {
        if (entering_) {
            pushBuffer();
        } else if (!stack_.empty()) {
            saveUndo();
            pushToStack(stack_.top());
        }
    } else if (label == keys::Drop) {
        if (entering_) {
            clearInput();
        } else if (!stack_.empty()) {
            saveUndo();
            stack_.pop();
        }
    } else if (label == keys::Swap) {
        if (!entering_ && stack_.size() >= 2) {
            saveUndo();
            const double x = stack_.top();
            stack_.pop();
            const double y = stack_.top();
            stack_.pop();
            stack_.push(x);
            stack_.push(y);
        }
    } else if (label == keys::Roll) {
        if (!entering_ && stack_.size() >= 2) {
            saveUndo();
            stack_.roll();
        }
    } else if (isOperator(label)) {
        applyOperator(label);
    } else if (label == keys::Clear) {
        if (entering_) {
            clearInput();
        } else {
            clearMode_ = true;
        }
    } else if (label == keys::AllClear) {
        undoHistory_.clear();
        stack_.clear();
        memory_.fill(std::nullopt);
        clearInput();
    }
}

void CalculatorEngine::applyOperator(std::string_view label) {
    saveUndo();
    if (entering_) {
        pushToStack(parseTypedNumber(buffer_).value_or(0.0));
        clearInput();
    }
    if (stack_.size() < 2) {
        return;
    }
    const double x = stack_.top();
    stack_.pop();
    const double y = stack_.top();
    stack_.pop();
    pushToStack(apply(label, y, x));
}

void CalculatorEngine::memoryKey(std::size_t index) {
    if (storeMode_) {
        if (!stack_.empty()) {
            memory_[index] = stack_.top();
        }
        storeMode_ = false;
    } else if (clearMode_) {
        memory_[index].reset();
        clearMode_ = false;
    } else if (memory_[index]) {
        saveUndo();
        pushToStack(*memory_[index]);
    }
}

void CalculatorEngine::undo() {
    if (entering_) {
        clearInput();
    } else if (!undoHistory_.empty()) {
        stack_ = std::move(undoHistory_.back());
        undoHistory_.pop_back();
    }
}

void CalculatorEngine::pushBuffer() {
    if (!entering_) {
        return;
    }
    saveUndo();
    pushToStack(parseTypedNumber(buffer_).value_or(0.0));
    clearInput();
}

void CalculatorEngine::rebuildBuffer() {
    if (!expMode_) {
        return;
    }
    buffer_ = mantissa_;
    buffer_ += 'e';
    buffer_ += exponent_.empty() ? std::string_view("0") : std::string_view(exponent_);
}

void CalculatorEngine::clearInput() {
    buffer_.clear();
    mantissa_.clear();
    exponent_.clear();
    expMode_ = false;
    entering_ = false;
}

void CalculatorEngine::pushToStack(double value) {
    stack_.push(value);
}

void CalculatorEngine::saveUndo() {
    // Shares every node with the stack: O(1), and later keys add only what they change.
    undoHistory_.push_back(stack_);
    if (undoLimit_ > 0 && undoHistory_.size() > static_cast<std::uint64_t>(undoLimit_)) {
        undoHistory_.pop_front();
    }
}

} // namespace orvane
