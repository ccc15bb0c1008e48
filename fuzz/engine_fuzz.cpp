// Feeds arbitrary key sequences to one CalculatorEngine and checks, after every key, the
// entry invariants, the undo bound, that UNDO gives back exactly what was saved and that every
// value held is of the engine's number model.
//
// Each input byte is one step. Printable bytes read like a keypad, so corpus files stay
// legible ("12=3+" is 1, 2, ENTER, 3, +):
//   0-9 . digits and point     e EXP      < backspace   ~ +/-      = ENTER
//   c CLR   a AC   d DROP   s SWAP   r ROLL   + - * / the four operators
//   S STO   u UNDO   A-F M1-M6
//   q √x   ^ yˣ   % percent   ! x!   p π   L LASTx   R DRG (the other functions by raw bytes)
//   z v w t i j k n N: undo limit 0, 5, 10, 20, 1, 3, 2, -1, INT64_MAX
//   m b: switch to the decimal or the binary model (a corpus file starting with m runs decimal)
//   x _ # G g o h space newline: labels outside the vocabulary
//   ?: a raw label, whose length is the next byte mod 16, taken from the bytes after it
// Every other byte value picks a label of the vocabulary, so random bytes are mostly keys.

#include "engine/calculator_engine.h"
#include "engine/key_labels.h"
#include "engine/number.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace orvane;

namespace {

struct Step {
    enum class Kind { Label, Limit, Raw, Model };
    Kind kind = Kind::Label;
    std::string_view label;
    std::int64_t limit = 0;
    NumberModel model = NumberModel::binary;
};

using StepTable = std::array<Step, 256>;

StepTable makeTable() {
    StepTable table{};
    for (std::size_t b = 0; b < table.size(); ++b) {
        table[b] = {Step::Kind::Label, keys::All[b % keys::All.size()], 0, {}};
    }
    const auto label = [&](char c, std::string_view l) {
        table[static_cast<unsigned char>(c)] = {Step::Kind::Label, l, 0, {}};
    };
    const auto limit = [&](char c, std::int64_t n) {
        table[static_cast<unsigned char>(c)] = {Step::Kind::Limit, {}, n, {}};
    };
    for (char d = '0'; d <= '9'; ++d) {
        label(d, keys::Digits[static_cast<std::size_t>(d - '0')]);
    }
    label('.', keys::Point);
    label('e', keys::Exp);
    label('<', keys::Backspace);
    label('~', keys::ChangeSign);
    label('=', keys::Enter);
    label('c', keys::Clear);
    label('a', keys::AllClear);
    label('d', keys::Drop);
    label('s', keys::Swap);
    label('r', keys::Roll);
    label('+', keys::Add);
    label('-', keys::Subtract);
    label('*', keys::Multiply);
    label('/', keys::Divide);
    label('S', keys::Store);
    label('u', keys::Undo);
    label('q', keys::SquareRoot);
    label('^', keys::Power);
    label('%', keys::Percent);
    label('!', keys::Factorial);
    label('p', keys::Pi);
    label('L', keys::LastX);
    label('R', keys::AngleUnitKey);
    for (char m = 'A'; m <= 'F'; ++m) {
        label(m, keys::MemoryKeys[static_cast<std::size_t>(m - 'A')]);
    }

    // Near misses of real labels: ASCII look-alikes, wrong case, trailing space, a cut
    // UTF-8 sequence (the first two bytes of the backspace sign) and the empty label.
    label('x', "x");
    label('_', "-");
    label('#', "*");
    label('G', "M7");
    label('g', "M0");
    label('o', "sto");
    label('h', "\xE2\x8C");
    label(' ', "");
    label('\n', "ENTER ");

    limit('z', 0);
    limit('v', 5);
    limit('w', 10);
    limit('t', 20);
    limit('i', 1);
    limit('j', 3);
    limit('k', 2);
    limit('n', -1);
    limit('N', std::numeric_limits<std::int64_t>::max());

    table[static_cast<unsigned char>('?')] = {Step::Kind::Raw, {}, 0, {}};
    table[static_cast<unsigned char>('m')] = {Step::Kind::Model, {}, 0, NumberModel::decimal};
    table[static_cast<unsigned char>('b')] = {Step::Kind::Model, {}, 0, NumberModel::binary};
    return table;
}

const StepTable& stepTable() {
    static const StepTable table = makeTable();
    return table;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "engine_fuzz: %s\n", what);
    std::abort();
}

void check(bool condition, const char* what) {
    if (!condition) {
        fail(what);
    }
}

std::vector<Number> valuesOf(const ValueStack& stack) {
    return {stack.begin(), stack.end()};
}

// Equal down to the bit: the model, the sign of zeros, the payload of NaNs and a decimal's
// exponent (1.0 against 1.00) count.
bool sameBits(const ValueStack& stack, const std::vector<Number>& values) {
    const auto same = [](Number x, Number y) { return x.sameBits(y); };
    return std::equal(stack.begin(), stack.end(), values.begin(), values.end(), same);
}

bool sameBits(const std::optional<Number>& a, const std::optional<Number>& b) {
    return a.has_value() == b.has_value() && (!a || a->sameBits(*b));
}

bool allOfModel(const ValueStack& stack, NumberModel model) {
    return std::all_of(stack.begin(), stack.end(),
                       [model](Number x) { return x.model() == model; });
}

bool ofModel(const std::optional<Number>& value, NumberModel model) {
    return !value || value->model() == model;
}

// Mixing the models would make + convert silently and the state file write values of the
// wrong model: everything the engine holds follows its model.
void checkModel(const CalculatorEngine& engine) {
    const NumberModel model = engine.numberModel();
    check(allOfModel(engine.stack(), model), "a stack value of the other model");
    check(ofModel(engine.lastX(), model), "LASTx of the other model");
    check(std::all_of(engine.memory().begin(), engine.memory().end(),
                      [model](const auto& r) { return ofModel(r, model); }),
          "a register of the other model");
}

bool isDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// -?digits(.digits*)? with at least one digit before the point.
bool isTypedMantissa(std::string_view s) {
    if (s.starts_with('-')) {
        s.remove_prefix(1);
    }
    const std::string_view whole = s.substr(0, s.find('.'));
    const std::string_view fraction =
        whole.size() < s.size() ? s.substr(whole.size() + 1) : std::string_view();
    return !whole.empty() && isDigits(whole) && isDigits(fraction);
}

bool isTypedExponent(std::string_view s) {
    if (s.starts_with('-')) {
        s.remove_prefix(1);
    }
    return s.size() <= 3 && isDigits(s);
}

void checkEntryInvariants(const CalculatorEngine& engine) {
    check(!(engine.storeMode() && engine.clearMode()), "STO and CLR both armed");
    check(engine.canUndo() == (engine.entering() || engine.historyLength() > 0),
          "canUndo disagrees with entering and the history");
    if (!engine.entering()) {
        check(!engine.expMode(), "exponent mode without entry");
        check(engine.buffer().empty() && engine.mantissa().empty() && engine.exponent().empty(),
              "typed text left over after entry ended");
        return;
    }
    if (!engine.expMode()) {
        check(isTypedMantissa(engine.buffer()), "malformed typed number");
        return;
    }
    check(engine.mantissa() == "1" || isTypedMantissa(engine.mantissa()), "malformed mantissa");
    check(isTypedExponent(engine.exponent()), "malformed exponent");
    const std::string_view exponent =
        engine.exponent().empty() ? std::string_view("0") : engine.exponent();
    check(engine.buffer().size() == engine.mantissa().size() + 1 + exponent.size() &&
              engine.buffer().starts_with(engine.mantissa()) &&
              engine.buffer()[engine.mantissa().size()] == 'e' &&
              engine.buffer().ends_with(exponent),
          "buffer is not mantissa, e, exponent");
}

std::optional<std::size_t> memoryIndex(std::string_view label) {
    const auto it = std::find(keys::MemoryKeys.begin(), keys::MemoryKeys.end(), label);
    if (it == keys::MemoryKeys.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - keys::MemoryKeys.begin());
}

// Whether the key saves a snapshot before it acts, from the state before the key.
bool takesSnapshot(const CalculatorEngine& engine, std::string_view label) {
    const std::size_t depth = engine.stackDepth();
    const bool typing = engine.entering();
    if (const auto index = memoryIndex(label)) {
        return !engine.storeMode() && !engine.clearMode() && engine.memory()[*index];
    }
    if (label == keys::Enter) {
        return typing || depth >= 1;
    }
    if (label == keys::ChangeSign || label == keys::Drop) {
        return !typing && depth >= 1;
    }
    if (label == keys::Swap || label == keys::Roll) {
        return !typing && depth >= 2;
    }
    if (const auto key = keys::keyId(label)) {
        switch (keys::keyDef(*key).kind) {
        case keys::KeyKind::unary:
            return typing || depth >= 1;
        case keys::KeyKind::binary:
        case keys::KeyKind::ratio:
        case keys::KeyKind::constant:
            return true;
        case keys::KeyKind::recall:
            return engine.lastX().has_value();
        default:
            break;
        }
    }
    return false;
}

// Deep copies of the snapshots the engine should hold, oldest first. The engine shares
// nodes between its stack and its history; these copies share nothing, so a write through
// a shared node shows up as a difference.
class ShadowHistory {
public:
    void press(CalculatorEngine& engine, std::string_view label) {
        const std::vector<Number> before = valuesOf(engine.stack());
        const std::size_t lengthBefore = engine.historyLength();
        const bool typing = engine.entering();
        const bool snapshot = takesSnapshot(engine, label);
        const std::optional<std::vector<Number>> newest =
            label == keys::Undo && lengthBefore > 0
                ? std::optional(valuesOf(engine.historyEntry(lengthBefore - 1)))
                : std::nullopt;

        const std::optional<Number> lastX = engine.lastX();

        engine.onButton(label);

        const std::size_t length = engine.historyLength();
        if (label == keys::Undo) {
            check(sameBits(lastX, engine.lastX()), "UNDO changed LASTx");
        }
        const std::int64_t limit = engine.undoLimit();
        if (limit > 0) {
            const auto bound = static_cast<std::uint64_t>(limit);
            check(length <= std::max<std::uint64_t>(bound, lengthBefore),
                  "history grew past the undo limit");
            check(lengthBefore > bound || length <= bound, "history left the undo limit");
        }

        if (label == keys::AllClear) {
            check(length == 0 && engine.stackDepth() == 0 && !engine.entering() && !engine.lastX(),
                  "AC left a stack, history, typed number or LASTx");
            check(std::none_of(engine.memory().begin(), engine.memory().end(),
                               [](const auto& r) { return r.has_value(); }),
                  "AC left a register");
            history_.clear();
        } else if (label == keys::Undo) {
            undone(engine, typing, before, lengthBefore, newest);
        } else if (snapshot) {
            saved(engine, before, lengthBefore);
        } else {
            check(length == lengthBefore, "history changed without a snapshot");
            check(sameBits(engine.stack(), before), "stack changed without a snapshot");
        }
        check(history_.size() == length, "history length differs from its copies");
    }

    // A model switch is no key: it converts every value held, the snapshots included, and
    // changes nothing else. Binary values come back from the decimal model unchanged.
    void switchModel(CalculatorEngine& engine, NumberModel model) {
        const std::vector<Number> before = valuesOf(engine.stack());
        const std::string buffer = engine.buffer();
        const bool entering = engine.entering();
        const bool store = engine.storeMode();
        const bool clear = engine.clearMode();
        const std::optional<Number> lastX = engine.lastX();
        const MemoryRegisters memory = engine.memory();

        engine.setNumberModel(model);

        check(engine.numberModel() == model, "the model did not change");
        check(engine.buffer() == buffer && engine.entering() == entering &&
                  engine.storeMode() == store && engine.clearMode() == clear,
              "a model switch touched the typed number or STO and CLR");
        check(engine.stackDepth() == before.size() && engine.historyLength() == history_.size(),
              "a model switch changed the depth or the history");
        const auto converted = [model](Number x) { return number::convert(x, model); };
        std::size_t level = 0;
        for (const Number x : engine.stack()) {
            const Number original = before[level++];
            check(x.sameBits(converted(original)), "a stack value converted otherwise");
            if (original.isBinary() && !number::isNaN(original)) {
                check(number::convert(number::convert(original, NumberModel::decimal),
                                      NumberModel::binary)
                          .sameBits(original),
                      "a double did not survive the decimal model");
            }
        }
        check(sameBits(engine.lastX(), lastX ? std::optional(converted(*lastX)) : std::nullopt),
              "LASTx converted otherwise");
        for (std::size_t i = 0; i < memory.size(); ++i) {
            const std::optional<Number> want =
                memory[i] ? std::optional(converted(*memory[i])) : std::nullopt;
            check(sameBits(engine.memory()[i], want), "a register converted otherwise");
        }
        for (std::vector<Number>& snapshot : history_) {
            std::transform(snapshot.begin(), snapshot.end(), snapshot.begin(), converted);
        }
        verifyAll(engine);
    }

    // Every snapshot still reads as it was saved, in the engine's model.
    void verifyAll(const CalculatorEngine& engine) const {
        check(history_.size() == engine.historyLength(), "history length differs");
        for (std::size_t i = 0; i < history_.size(); ++i) {
            check(sameBits(engine.historyEntry(i), history_[i]), "a snapshot changed later");
            check(allOfModel(engine.historyEntry(i), engine.numberModel()),
                  "a snapshot of the other model");
        }
    }

private:
    void undone(const CalculatorEngine& engine, bool typing, const std::vector<Number>& before,
                std::size_t lengthBefore, const std::optional<std::vector<Number>>& newest) {
        const std::size_t length = engine.historyLength();
        if (typing) {
            check(!engine.entering(), "UNDO kept the typed number");
            check(length == lengthBefore && sameBits(engine.stack(), before),
                  "UNDO while typing touched the stack or history");
            return;
        }
        if (!newest) {
            check(length == 0 && sameBits(engine.stack(), before),
                  "UNDO with an empty history changed something");
            return;
        }
        check(length == lengthBefore - 1, "UNDO did not remove one snapshot");
        check(sameBits(engine.stack(), *newest), "UNDO restored something else");
        check(sameBits(engine.stack(), history_.back()), "UNDO restored a changed snapshot");
        history_.pop_back();
    }

    void saved(const CalculatorEngine& engine, const std::vector<Number>& before,
               std::size_t lengthBefore) {
        const std::size_t length = engine.historyLength();
        const std::int64_t limit = engine.undoLimit();
        if (limit > 0) {
            const bool drops = lengthBefore + 1 > static_cast<std::uint64_t>(limit);
            check(length == (drops ? lengthBefore : lengthBefore + 1),
                  "snapshot not appended within the limit");
        } else if (length == lengthBefore) {
            // An undo limit of 0 may record nothing; the engine may also keep everything.
            return;
        } else {
            check(length == lengthBefore + 1, "snapshot without a limit removed one");
        }
        check(sameBits(engine.historyEntry(length - 1), before),
              "snapshot differs from the stack before the key");
        history_.push_back(before);
        if (history_.size() > length) {
            history_.pop_front();
        }
    }

    std::deque<std::vector<Number>> history_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const StepTable& table = stepTable();
    CalculatorEngine engine;
    ShadowHistory shadow;
    checkEntryInvariants(engine);

    std::size_t i = 0;
    while (i < size) {
        const Step& step = table[data[i++]];
        std::string_view label = step.label;
        if (step.kind == Step::Kind::Limit) {
            engine.setUndoLimit(step.limit);
            continue;
        }
        if (step.kind == Step::Kind::Model) {
            shadow.switchModel(engine, step.model);
            checkEntryInvariants(engine);
            continue;
        }
        if (step.kind == Step::Kind::Raw) {
            const std::size_t want = i < size ? data[i++] % 16 : 0;
            const std::size_t length = std::min(want, size - i);
            label = {reinterpret_cast<const char*>(data + i), length};
            i += length;
        }
        shadow.press(engine, label);
        checkEntryInvariants(engine);
        checkModel(engine);
    }
    shadow.verifyAll(engine);
    return 0;
}
