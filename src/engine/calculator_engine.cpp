/*
 * Turns key presses and pasted text into changes to a stack of numbers. A key label becomes a key
 * id, and press() dispatches it either to the typing methods, which edit text, or to the methods
 * that change the stack. Typed text becomes a number only when a key needs its value; until then
 * the entry flag decides whether keys such as backspace, sign change and undo act on the text or
 * on the stack. Methods that change the stack take a snapshot first, and undo() brings the newest
 * one back. Changing the number model converts the live stack, snapshots, registers and last X
 * together, so one model holds for all of them.
 */
#include "engine/calculator_engine.h"

#include "engine/key_labels.h"

#include <algorithm>
#include <cctype>

namespace orvane {

using keys::isDigit;
using keys::KeyId;

namespace {

// Converts a stack, its undo snapshots, the registers and LASTx into the model.
template <typename Snapshots>
void convertValues(ValueStack& stack, Snapshots& history, MemoryRegisters& memory,
                   std::optional<Number>& lastX, NumberModel model) {
    // Pointers let a single convertAll() call receive the live stack and every snapshot; they stay
    // valid because the history is not resized meanwhile.
    std::vector<ValueStack*> stacks{&stack};
    for (ValueStack& snapshot : history) {
        stacks.push_back(&snapshot);
    }
    ValueStack::convertAll(stacks, model);
    for (auto& value : memory) {
        if (value) {
            value = number::convert(*value, model);
        }
    }
    if (lastX) {
        lastX = number::convert(*lastX, model);
    }
}

} // namespace

// One index scans integer part, fraction and exponent in turn, copying what it accepts into
// `typed`; anything left unread at the end rejects the whole text.
std::optional<Number> parsePastedNumber(std::string_view text, NumberModel model) {
    constexpr std::size_t MaxLength = 4096;
    constexpr std::string_view Space = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(Space);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(Space) - first + 1);
    // Measured after trimming, so surrounding white space does not count towards the limit.
    if (text.size() > MaxLength) {
        return std::nullopt;
    }

    // Rewritten into the typed form -?digits(.digits*)?(e-?digits+)? and read as typed.
    std::string typed;
    // The U+2212 minus takes several bytes, so it is matched as a string and not as one char. Only
    // one sign is consumed: in "--5" the second stops the digit scan at once and the text is
    // rejected.
    if (text.starts_with(keys::Subtract)) {
        typed += '-';
        text.remove_prefix(keys::Subtract.size());
    } else if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        // A plus is dropped without a trace because the typed form has no place for it.
        if (text.front() == '-') {
            typed += '-';
        }
        text.remove_prefix(1);
    }
    constexpr std::string_view Infinity = "infinity";
    // The cast to unsigned char matters: std::tolower is undefined for negative char values, which
    // non-ASCII bytes can be.
    if (text.size() == Infinity.size() &&
        std::equal(text.begin(), text.end(), Infinity.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
        // At this point `typed` holds at most the minus, so non-empty means negative.
        return number::infinity(!typed.empty(), model);
    }

    // The integer part, with commas only between complete groups of three.
    std::size_t i = 0;
    // Digits seen since the last comma, or since the start if there was none.
    std::size_t run = 0;
    bool grouped = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            ++run;
            // A first comma needs one to three digits before it, and each later one exactly three.
            // "1,234,567" passes with runs of 1, 3 and 3; "1234,567" stops at the comma with a run
            // of 4 and fails as unread text.
            typed += text[i];
        } else if (text[i] == ',' && run > 0 && (grouped ? run == 3 : run <= 3)) {
            grouped = true;
            run = 0;
        } else {
            break;
        }
    }
    // The last group must be complete too: "12,34" ends with a run of 2 and is rejected.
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
    // Catches a lone sign or point; "5." and ".5" both have a digit and pass.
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
    // Rejects trailing text such as the second number in "1 2", or a comma after the point.
    if (i != text.size()) {
        return std::nullopt;
    }
    return parseTypedNumber(typed, model);
}

// A number being typed gets its own snapshot from pushBuffer(), so the pasted value and the typed
// one are undone by separate steps.
void CalculatorEngine::enterValue(Number value) {
    storeMode_ = false;
    clearMode_ = false;
    pushBuffer();
    saveUndo();
    pushToStack(number::convert(value, model_));
}

void CalculatorEngine::onButton(std::string_view label) {
    if (const auto key = keys::keyId(label)) {
        press(*key);
    } else {
        storeMode_ = false;
        clearMode_ = false;
    }
}

void CalculatorEngine::press(KeyId key) {
    const keys::KeyDef& def = keys::keyDef(key);
    // Must run before the dispatch: clear() arms its mode afterwards, while toggleStore() and
    // memoryKey() need to see the modes as the previous key left them.
    if (!keys::keepsArmedModes(def.kind)) {
        storeMode_ = false;
        clearMode_ = false;
    }
    // No default: a key added to the table does not build until it is handled here.
    switch (key) {
    case KeyId::digit0:
    case KeyId::digit1:
    case KeyId::digit2:
    case KeyId::digit3:
    case KeyId::digit4:
    case KeyId::digit5:
    case KeyId::digit6:
    case KeyId::digit7:
    case KeyId::digit8:
    case KeyId::digit9:
        typeDigit(def.label.front());
        break;
    case KeyId::point:
        typePoint();
        break;
    case KeyId::exp:
        typeExp();
        break;
    case KeyId::backspace:
        backspace();
        break;
    case KeyId::changeSign:
        changeSign();
        break;
    case KeyId::enter:
        enter();
        break;
    case KeyId::clear:
        clear();
        break;
    case KeyId::allClear:
        allClear();
        break;
    case KeyId::drop:
        drop();
        break;
    case KeyId::swap:
        swap();
        break;
    case KeyId::roll:
        roll();
        break;
    case KeyId::add:
        applyOperator(number::add);
        break;
    case KeyId::subtract:
        applyOperator(number::subtract);
        break;
    case KeyId::multiply:
        applyOperator(number::multiply);
        break;
    case KeyId::divide:
        applyOperator(number::divide);
        break;
    case KeyId::store:
        toggleStore();
        break;
    case KeyId::undo:
        undo();
        break;
    case KeyId::m1:
    case KeyId::m2:
    case KeyId::m3:
    case KeyId::m4:
    case KeyId::m5:
    case KeyId::m6:
        memoryKey(*keys::memoryIndex(key));
        break;
    case KeyId::percent:
        // The true keeps Y on the stack, so only X is replaced by the result.
        applyOperator(number::percent, true);
        break;
    case KeyId::percentChange:
        applyOperator(number::percentChange, true);
        break;
    case KeyId::lastX:
        recallLastX();
        break;
    case KeyId::pi:
        pushValue(number::pi(model_));
        break;
    case KeyId::factorial:
        applyFunction(number::factorial);
        break;
    case KeyId::angleUnit:
        cycleAngleUnit();
        break;
    case KeyId::sine:
        // The lambda carries the current angle unit, since applyFunction() passes nothing but X.
        applyFunction([unit = angleUnit_](Number x) { return number::sine(x, unit); });
        break;
    case KeyId::cosine:
        applyFunction([unit = angleUnit_](Number x) { return number::cosine(x, unit); });
        break;
    case KeyId::tangent:
        applyFunction([unit = angleUnit_](Number x) { return number::tangent(x, unit); });
        break;
    case KeyId::arcSine:
        applyFunction([unit = angleUnit_](Number x) { return number::arcSine(x, unit); });
        break;
    case KeyId::arcCosine:
        applyFunction([unit = angleUnit_](Number x) { return number::arcCosine(x, unit); });
        break;
    case KeyId::arcTangent:
        applyFunction([unit = angleUnit_](Number x) { return number::arcTangent(x, unit); });
        break;
    case KeyId::exponential:
        applyFunction(number::exponential);
        break;
    case KeyId::powerOfTen:
        applyFunction(number::powerOfTen);
        break;
    case KeyId::power:
        applyOperator(number::power);
        break;
    case KeyId::naturalLog:
        applyFunction(number::naturalLog);
        break;
    case KeyId::commonLog:
        applyFunction(number::commonLog);
        break;
    case KeyId::root:
        applyOperator(number::root);
        break;
    case KeyId::square:
        applyFunction(number::square);
        break;
    case KeyId::squareRoot:
        applyFunction(number::squareRoot);
        break;
    case KeyId::reciprocal:
        applyFunction(number::reciprocal);
        break;
    }
}

std::optional<Number> CalculatorEngine::memoryValue(std::string_view label) const noexcept {
    if (const auto index = keys::memoryIndex(label)) {
        return memory_[*index];
    }
    return std::nullopt;
}

EngineState CalculatorEngine::state() const {
    return {model_, stack_, memory_, lastX_,
            std::vector<ValueStack>(undoHistory_.begin(), undoHistory_.end())};
}

// The angle unit and undo limit are not part of the saved state and stay as they are.
void CalculatorEngine::restore(EngineState saved) {
    clearInput();
    storeMode_ = false;
    clearMode_ = false;
    auto first = saved.history.begin();
    // The test for a positive limit comes before the cast, so zero and negative limits keep
    // everything. With 12 snapshots and a limit of 10, copying starts at index 2 and the two
    // oldest are left out.
    if (undoLimit_ > 0 && saved.history.size() > static_cast<std::uint64_t>(undoLimit_)) {
        first = saved.history.end() - static_cast<std::ptrdiff_t>(undoLimit_);
    }
    undoHistory_.assign(std::make_move_iterator(first),
                        std::make_move_iterator(saved.history.end()));
    stack_ = std::move(saved.stack);
    memory_ = saved.memory;
    lastX_ = saved.lastX;
    // After the undo limit, so that no snapshot is converted only to be dropped.
    if (saved.model != model_) {
        convertValues(stack_, undoHistory_, memory_, lastX_, model_);
    }
}

void CalculatorEngine::setNumberModel(NumberModel model) {
    // Setting the current model again does nothing, which avoids a needless conversion of every
    // value.
    if (model != model_) {
        convertValues(stack_, undoHistory_, memory_, lastX_, model);
        model_ = model;
    }
}

void CalculatorEngine::setUndoLimit(std::int64_t limit) noexcept {
    undoLimit_ = limit;
}

void CalculatorEngine::typeDigit(char digit) {
    if (expMode_) {
        // The minus does not count towards the three-digit limit: "-12" has two digits and accepts
        // one more, after which further digits are ignored.
        const std::size_t digits = exponent_.size() - (exponent_.starts_with('-') ? 1 : 0);
        if (digits < 3) {
            exponent_ += digit;
        }
        rebuildBuffer();
    } else {
        // A lone zero is replaced, so 0 then 5 reads "5" and not "05".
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
    // Supplies the zero before the point, so a point typed first gives "0.".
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
    // With nothing typed the mantissa defaults to 1, so this key followed by 5 gives "1e5".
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
    // Removes exponent digits first and then the exponent itself: "2e15" becomes "2e1", then "2e0"
    // with an empty exponent, then "2" with exponent mode off.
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
    // The buffer is never empty while entering, which pop_back() requires; the check below keeps
    // that true by ending entry when no digit is left.
    buffer_.pop_back();
    if (buffer_.empty() || buffer_ == "-") {
        clearInput();
    }
}

void CalculatorEngine::changeTypedSign() {
    // In exponent mode the sign belongs to the exponent, so "2e3" becomes "2e-3" and the mantissa
    // keeps its own sign.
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

// Negating a stack value leaves last X alone, unlike the functions that go through
// applyFunction().
void CalculatorEngine::changeSign() {
    if (entering_) {
        changeTypedSign();
    } else if (!stack_.empty()) {
        saveUndo();
        const Number x = stack_.top();
        stack_.pop();
        stack_.push(number::negate(x));
    }
}

// Without a typed number, the top value is duplicated; on an empty stack nothing happens and no
// snapshot is taken.
void CalculatorEngine::enter() {
    if (entering_) {
        pushBuffer();
    } else if (!stack_.empty()) {
        saveUndo();
        pushToStack(stack_.top());
    }
}

void CalculatorEngine::drop() {
    if (entering_) {
        clearInput();
    } else if (!stack_.empty()) {
        saveUndo();
        stack_.pop();
    }
}

void CalculatorEngine::swap() {
    if (!entering_ && stack_.size() >= 2) {
        saveUndo();
        const Number x = stack_.top();
        stack_.pop();
        const Number y = stack_.top();
        stack_.pop();
        // The old X goes in first, so the old Y ends on top: Y=3, X=4 becomes Y=4, X=3.
        stack_.push(x);
        stack_.push(y);
    }
}

void CalculatorEngine::roll() {
    if (!entering_ && stack_.size() >= 2) {
        saveUndo();
        stack_.roll();
    }
}

// While typing, this only discards the text; otherwise it arms the mode in which the next memory
// key empties its register.
void CalculatorEngine::clear() {
    if (entering_) {
        clearInput();
    } else {
        clearMode_ = true;
    }
}

// The history goes too, so this cannot be undone. Number model, angle unit and undo limit survive.
void CalculatorEngine::allClear() {
    undoHistory_.clear();
    stack_.clear();
    memory_.fill(std::nullopt);
    lastX_.reset();
    clearInput();
}

void CalculatorEngine::applyOperator(Number (*operation)(Number y, Number x) noexcept, bool keepY) {
    // Taken before the typed number is pushed, so one undo reverts both the push and the
    // operation. Calling pushBuffer() below would add a second snapshot.
    saveUndo();
    if (entering_) {
        pushToStack(parseTypedNumber(buffer_, model_).value_or(number::zero(model_)));
        clearInput();
    }
    // With fewer than two values there is no operation, but a number just typed stays on the
    // stack.
    if (stack_.size() < 2) {
        return;
    }
    // X is the top and Y the value below it, so 8, then 2, then subtract computes 8 - 2 = 6.
    const Number x = stack_.top();
    stack_.pop();
    const Number y = stack_.top();
    if (!keepY) {
        stack_.pop();
    }
    lastX_ = x;
    pushToStack(operation(y, x));
}

// Exactly one snapshot is taken on either path, as pushBuffer() saves its own. After the guard the
// stack has at least one value, so top() is valid.
template <typename Function> void CalculatorEngine::applyFunction(Function function) {
    if (entering_) {
        pushBuffer();
    } else if (!stack_.empty()) {
        saveUndo();
    } else {
        return;
    }
    const Number x = stack_.top();
    stack_.pop();
    lastX_ = x;
    pushToStack(function(x));
}

// A typed number and the pushed value share one snapshot, so a single undo removes both;
// enterValue() separates them.
void CalculatorEngine::pushValue(Number value) {
    if (entering_) {
        pushBuffer();
    } else {
        saveUndo();
    }
    pushToStack(value);
}

void CalculatorEngine::recallLastX() {
    if (lastX_) {
        pushValue(*lastX_);
    }
}

void CalculatorEngine::cycleAngleUnit() {
    switch (angleUnit_) {
    case AngleUnit::degrees:
        angleUnit_ = AngleUnit::radians;
        break;
    case AngleUnit::radians:
        angleUnit_ = AngleUnit::gradians;
        break;
    case AngleUnit::gradians:
        angleUnit_ = AngleUnit::degrees;
        break;
    }
}

void CalculatorEngine::toggleStore() {
    storeMode_ = !storeMode_;
    // Arming one mode disarms the other, so a memory key finds at most one of them set.
    clearMode_ = false;
}

// Storing and clearing take no snapshot because snapshots hold only the stack; undo() cannot bring
// back a register's old content. Storing from an empty stack leaves the register unchanged but
// still disarms the mode.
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

// A typed number is discarded first without using up a snapshot; the next press then restores the
// stack. Registers and last X are not rolled back.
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
    // Text that does not parse as a number counts as zero, so entry always yields a value.
    pushToStack(parseTypedNumber(buffer_, model_).value_or(number::zero(model_)));
    clearInput();
}

// The buffer is derived text in exponent mode: mantissa, "e", then the exponent, shown as "0"
// while empty. Edits must go to the parts, or the next rebuild overwrites them.
void CalculatorEngine::rebuildBuffer() {
    if (!expMode_) {
        return;
    }
    buffer_ = mantissa_;
    buffer_ += 'e';
    buffer_ += exponent_.empty() ? std::string_view("0") : std::string_view(exponent_);
}

// The three texts and both flags are reset together, since the typing methods rely on them
// agreeing.
void CalculatorEngine::clearInput() {
    buffer_.clear();
    mantissa_.clear();
    exponent_.clear();
    expMode_ = false;
    entering_ = false;
}

void CalculatorEngine::pushToStack(Number value) {
    stack_.push(value);
}

void CalculatorEngine::saveUndo() {
    // Shares every node with the stack: O(1), and later keys add only what they change.
    undoHistory_.push_back(stack_);
    // At a limit of 10 with 10 snapshots held, the new one makes 11 and the oldest is dropped.
    if (undoLimit_ > 0 && undoHistory_.size() > static_cast<std::uint64_t>(undoLimit_)) {
        undoHistory_.pop_front();
    }
}

} // namespace orvane
