#pragma once

#include "engine/key_table.h"
#include "engine/number.h"
#include "engine/scientific.h"
#include "engine/value_stack.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The six memory registers M1..M6, in key order; an empty optional is an empty register.
using MemoryRegisters = std::array<std::optional<Number>, 6>;

// What outlives a run when the user keeps the stack: everything but the number being typed and
// the armed STO or CLR. Copies of the engine's stacks share their nodes with it, so taking one
// costs O(history), whatever the depth.
struct EngineState {
    // The model every value below is in.
    NumberModel model = NumberModel::binary;
    ValueStack stack;
    MemoryRegisters memory{};
    std::optional<Number> lastX;
    // Oldest first, as historyEntry() gives them.
    std::vector<ValueStack> history;
};

// Reads one number from pasted text: surrounding white space is ignored; "," may group the
// digits before the point in threes (1,234,567.5); a leading "-", "−" (U+2212) or "+" is the
// sign; the exponent is "e" or "E" with an optional sign; "Infinity" (any case) is infinite.
// Returns nothing for anything else: two numbers, letters, badly placed commas, an empty text,
// or a text of more than 4,096 characters. Digits beyond the precision round as typed, in the
// model given.
std::optional<Number> parsePastedNumber(std::string_view text,
                                        NumberModel model = NumberModel::binary);

// The calculator behind the screen: stack, typed number, memory registers, undo history.
// It knows nothing of any UI; every key reaches it as a label through onButton().
class CalculatorEngine {
public:
    static constexpr std::int64_t DefaultUndoLimit = 10;

    // Applies one key label in any state. Labels outside the vocabulary only disarm STO and CLR.
    void onButton(std::string_view label);
    // Applies one key in any state: onButton() once its label is known.
    void press(keys::KeyId key);
    // Pushes a value from outside the keypad (a paste) as ENTER pushes a typed number: a number
    // being typed is entered first, as ENTER would enter it; then one snapshot and the push of
    // the value in the engine's model.
    // Disarms STO and CLR, as every key but the memory keys, STO and UNDO does.
    void enterValue(Number value);

    // The stack, level 1 (X) first.
    const ValueStack& stack() const noexcept { return stack_; }
    std::size_t stackDepth() const noexcept { return stack_.size(); }

    // The number being typed, exactly as the input row shows it ("" when not entering).
    const std::string& buffer() const noexcept { return buffer_; }
    bool entering() const noexcept { return entering_; }
    bool expMode() const noexcept { return expMode_; }
    const std::string& mantissa() const noexcept { return mantissa_; }
    const std::string& exponent() const noexcept { return exponent_; }

    bool storeMode() const noexcept { return storeMode_; }
    bool clearMode() const noexcept { return clearMode_; }

    const MemoryRegisters& memory() const noexcept { return memory_; }
    // The register for "M1".."M6"; nothing for any other label or an empty register.
    std::optional<Number> memoryValue(std::string_view label) const noexcept;

    // UNDO has something to do: a number is being typed or the history holds a snapshot.
    bool canUndo() const noexcept { return entering_ || !undoHistory_.empty(); }
    std::size_t historyLength() const noexcept { return undoHistory_.size(); }
    // Snapshot i of the history, oldest first. Precondition: i < historyLength().
    const ValueStack& historyEntry(std::size_t i) const noexcept { return undoHistory_[i]; }

    // A copy of the stack, registers, LASTx and undo history, as they are now.
    EngineState state() const;
    // Replaces them by `saved`, converted into the engine's model, keeping only the newest
    // snapshots the undo limit allows; a number being typed is dropped and STO and CLR are
    // disarmed.
    void restore(EngineState saved);

    // The bound on the history. 0 (shown as "∞") keeps every snapshot; negative values count as 0.
    std::int64_t undoLimit() const noexcept { return undoLimit_; }
    void setUndoLimit(std::int64_t limit) noexcept;

    // How the keys compute; binary until set. Changing it converts the stack, every undo
    // snapshot, the registers and LASTx (see number::convert()); it is no key: it takes no
    // snapshot, and a number being typed stays typed, to be read in the new model.
    NumberModel numberModel() const noexcept { return model_; }
    void setNumberModel(NumberModel model);

    // The X that the last operator or function consumed; nothing since the start or the last AC.
    std::optional<Number> lastX() const noexcept { return lastX_; }

    // The unit of the trigonometric keys' angles; "DRG" cycles it.
    AngleUnit angleUnit() const noexcept { return angleUnit_; }
    void setAngleUnit(AngleUnit unit) noexcept { angleUnit_ = unit; }

private:
    void typeDigit(char digit);
    void typePoint();
    void typeExp();
    void backspace();
    void changeTypedSign();
    void changeSign();
    void enter();
    void drop();
    void swap();
    void roll();
    void clear();
    void allClear();
    // Y op X in place of both, or with keepY (the percent keys) in place of X alone.
    void applyOperator(Number (*operation)(Number y, Number x) noexcept, bool keepY = false);
    template <typename Function> void applyFunction(Function function);
    void pushValue(Number value);
    void recallLastX();
    void cycleAngleUnit();
    void toggleStore();
    void memoryKey(std::size_t index);
    void undo();

    void pushBuffer();
    void rebuildBuffer();
    void clearInput();
    void pushToStack(Number value);
    void saveUndo();

    ValueStack stack_;
    std::deque<ValueStack> undoHistory_;
    std::string buffer_;
    bool entering_ = false;
    bool expMode_ = false;
    std::string mantissa_;
    std::string exponent_;
    MemoryRegisters memory_{};
    bool storeMode_ = false;
    bool clearMode_ = false;
    std::int64_t undoLimit_ = DefaultUndoLimit;
    std::optional<Number> lastX_;
    NumberModel model_ = NumberModel::binary;
    AngleUnit angleUnit_ = AngleUnit::degrees;
};

} // namespace orvane
