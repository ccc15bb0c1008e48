// Per-key cost of the engine on a stack of a million values with the undo limit at 20, and
// the heap taken by such a stack with and without its undo history.
//
// "key/..." times one key alone with the steady clock (manual time, so the two clock reads,
// about 20-40 ns, are included); an untimed inverse key after it keeps the depth stable.
// "pair/..." times the key and its inverse together with the library's own clock.
// "engine/<model>/..." times one key of either number model on a short stack, each key's
// operands typical for it; an untimed UNDO after it brings the stack back.
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for medians.

#include "engine/calculator_engine.h"
#include "engine/decimal.h"
#include "engine/key_labels.h"
#include "engine/number.h"
#include "engine/scientific.h"
#include "engine/value_stack.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <unistd.h>
#endif

namespace {

using orvane::CalculatorEngine;
using orvane::NumberModel;
using Clock = std::chrono::steady_clock;

constexpr std::size_t Depth = 1'000'000;
constexpr std::int64_t UndoLimit = 20;

// A million values entered through the keys, M1 holding a value to recall, a full history.
std::unique_ptr<CalculatorEngine> deepEngine(std::size_t depth = Depth,
                                             NumberModel model = NumberModel::binary) {
    auto engine = std::make_unique<CalculatorEngine>();
    engine->setNumberModel(model);
    engine->setUndoLimit(UndoLimit);
    for (const char* key : {"1", ".", "5", "ENTER", "STO", "M1"}) {
        engine->onButton(key);
    }
    for (std::size_t i = 1; i < depth; ++i) {
        engine->onButton("ENTER");
    }
    return engine;
}

// Built once: every "key/" and "pair/" benchmark leaves the depth as it found it, and a
// million keys per run would make the whole program take minutes.
CalculatorEngine& sharedDeepEngine() {
    static const std::unique_ptr<CalculatorEngine> engine = deepEngine();
    return *engine;
}

void reportDepth(benchmark::State& state, const CalculatorEngine& engine) {
    state.counters["depth"] = static_cast<double>(engine.stackDepth());
    state.counters["history"] = static_cast<double>(engine.historyLength());
}

void timeKey(benchmark::State& state, std::string_view key, std::string_view inverse) {
    CalculatorEngine& engine = sharedDeepEngine();
    for (auto _ : state) {
        const auto start = Clock::now();
        engine.onButton(key);
        const auto stop = Clock::now();
        engine.onButton(inverse);
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    reportDepth(state, engine);
}

void timePair(benchmark::State& state, std::string_view key, std::string_view inverse) {
    CalculatorEngine& engine = sharedDeepEngine();
    for (auto _ : state) {
        engine.onButton(key);
        engine.onButton(inverse);
    }
    reportDepth(state, engine);
}

// Each timed key is followed by an inverse that takes its own snapshot where it can, so the
// history stays full and every timed snapshot also evicts the oldest one.
void keyEnter(benchmark::State& state) {
    timeKey(state, "ENTER", "DROP");
}
void keyDrop(benchmark::State& state) {
    timeKey(state, "DROP", "ENTER");
}
void keySwap(benchmark::State& state) {
    timeKey(state, "SWAP", "SWAP");
}
void keyAdd(benchmark::State& state) {
    timeKey(state, "+", "M1");
}
void keyChangeSign(benchmark::State& state) {
    timeKey(state, "+/-", "+/-");
}
void keyRecall(benchmark::State& state) {
    timeKey(state, "M1", "DROP");
}
void keyUndo(benchmark::State& state) {
    timeKey(state, "UNDO", "ENTER");
}

void pairEnterDrop(benchmark::State& state) {
    timePair(state, "ENTER", "DROP");
}
void pairSwapSwap(benchmark::State& state) {
    timePair(state, "SWAP", "SWAP");
}
void pairAddRecall(benchmark::State& state) {
    timePair(state, "+", "M1");
}
void pairChangeSignTwice(benchmark::State& state) {
    timePair(state, "+/-", "+/-");
}
void pairEnterUndo(benchmark::State& state) {
    timePair(state, "ENTER", "UNDO");
}

// ROLL walks the whole chain to its deepest value, so it is O(depth), and adds one node; the
// untimed UNDO goes back to the chain before it.
void timeRollThenUndo(benchmark::State& state, CalculatorEngine& engine) {
    for (auto _ : state) {
        const auto start = Clock::now();
        engine.onButton("ROLL");
        const auto stop = Clock::now();
        engine.onButton("UNDO");
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    reportDepth(state, engine);
}

void keyRoll(benchmark::State& state) {
    const auto engine = deepEngine(static_cast<std::size_t>(state.range(0)));
    timeRollThenUndo(state, *engine);
}

// The ROLL that finds its chain hiding as many nodes as it shows (after depth ROLLs in a row)
// and copies the values instead of hiding one more. Getting there takes depth ROLLs, so the
// range stops at 100,000; the copy is linear like the walk.
void keyRollCopying(benchmark::State& state) {
    const auto engine = deepEngine(static_cast<std::size_t>(state.range(0)));
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        engine->onButton("ROLL");
    }
    timeRollThenUndo(state, *engine);
}

// AC frees every node: O(depth) as well. The engine is rebuilt, untimed, for each run.
void keyAllClear(benchmark::State& state) {
    for (auto _ : state) {
        const auto engine = deepEngine();
        const auto start = Clock::now();
        engine->onButton("AC");
        const auto stop = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

#ifdef __GLIBC__
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The resident set in bytes, 0 where /proc is missing.
std::size_t residentBytes() {
#ifdef __linux__
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    if (statm >> pages >> resident) {
        return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    }
#endif
    return 0;
}

// Heap bytes of a million-value stack alone, and of an engine holding such a stack with
// twenty snapshots taken by twenty stack-changing keys of several kinds, in either model.
// The resident set grows by about the heap figure when the run starts with this benchmark
// (later ones reuse memory freed by earlier ones).
void memory(benchmark::State& state, NumberModel model) {
    const orvane::Number value = *orvane::parseTypedNumber("1.5", model);
    for (auto _ : state) {
        std::size_t stackBytes = 0;
        std::size_t stackResident = 0;
        {
            const std::size_t before = heapInUse();
            const std::size_t residentBefore = residentBytes();
            orvane::ValueStack stack;
            for (std::size_t i = 0; i < Depth; ++i) {
                stack.push(value);
            }
            stackBytes = heapInUse() - before;
            stackResident = residentBytes() - residentBefore;
        }

        const std::size_t before = heapInUse();
        const auto engine = deepEngine(Depth, model);
        for (int round = 0; round < 4; ++round) {
            for (const char* key : {"ENTER", "SWAP", "+/-", "×", "M1"}) {
                engine->onButton(key);
            }
        }
        const std::size_t withHistoryBytes = heapInUse() - before;
        engine->onButton("ROLL");
        const std::size_t afterRollBytes = heapInUse() - before;

        state.counters["stack_bytes"] = static_cast<double>(stackBytes);
        state.counters["stack_and_20_snapshots_bytes"] = static_cast<double>(withHistoryBytes);
        state.counters["snapshot_extra_bytes"] =
            static_cast<double>(withHistoryBytes) - static_cast<double>(stackBytes);
        state.counters["snapshot_overhead_pct"] =
            100.0 * (static_cast<double>(withHistoryBytes) - static_cast<double>(stackBytes)) /
            static_cast<double>(stackBytes);
        state.counters["after_roll_bytes"] = static_cast<double>(afterRollBytes);
        state.counters["bytes_per_value"] = static_cast<double>(stackBytes) / Depth;
        state.counters["rss_bytes_per_value"] = static_cast<double>(stackResident) / Depth;
        reportDepth(state, *engine);
    }
}
#endif

// One scientific function per benchmark, cycling through a few typical arguments so that no
// single fast path decides the figure. Goal: under 5 µs a call.
template <std::size_t N>
void timeOneOperand(benchmark::State& state, double (*f)(double),
                    const std::array<double, N>& arguments) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(arguments[i]));
        i = i + 1 == N ? 0 : i + 1;
    }
}

template <std::size_t N>
void timeAngle(benchmark::State& state, double (*f)(double, orvane::AngleUnit),
               orvane::AngleUnit unit, const std::array<double, N>& arguments) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(arguments[i], unit));
        i = i + 1 == N ? 0 : i + 1;
    }
}

template <std::size_t N>
void timeTwoOperands(benchmark::State& state, double (*f)(double, double),
                     const std::array<std::pair<double, double>, N>& arguments) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(arguments[i].first, arguments[i].second));
        i = i + 1 == N ? 0 : i + 1;
    }
}

constexpr std::array<double, 4> Typical = {2, 0.75, 12.5, 1234.5678};
constexpr std::array<double, 4> Ratios = {0.5, -0.25, 0.9, 0.123};
constexpr std::array<double, 4> Degrees = {30, 45.5, 123.4, 1000};
constexpr std::array<double, 4> Radians = {0.5, 1.2, 3, 100};
constexpr std::array<double, 4> Whole = {5, 10, 69, 170};
constexpr std::array<double, 4> Fractional = {0.5, 2.5, 7.3, 100.25};
constexpr std::array<std::pair<double, double>, 4> Pairs = {
    {{2, 0.5}, {1.05, 10}, {10, 3}, {123.4, 2.75}}};
constexpr std::array<std::pair<double, double>, 4> WholeRoots = {
    {{27, 3}, {2, 2}, {100, 5}, {-8, 3}}};
constexpr std::array<std::pair<double, double>, 4> FractionalRoots = {
    {{8, 1.5}, {2, 2.5}, {100, 0.3}, {5, 7.25}}};

using orvane::AngleUnit;

// The same for the 34-digit decimal numbers: goals of 2 µs per operator and 10 µs per function.
namespace dec = orvane::decimal;
using Dec = dec::Decimal;

std::vector<Dec> decimals(std::initializer_list<const char*> literals) {
    std::vector<Dec> values;
    for (const char* literal : literals) {
        values.push_back(*dec::parseTyped(literal));
    }
    return values;
}

template <typename Function>
void timeDecimal(benchmark::State& state, Function f, const std::vector<Dec>& arguments) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(arguments[i], arguments[(i + 1) % arguments.size()]));
        i = i + 1 == arguments.size() ? 0 : i + 1;
    }
}

const std::vector<Dec> DecTypical = decimals({"2", "0.75", "12.5", "1234.5678"});
const std::vector<Dec> DecDegrees = decimals({"30", "45.5", "123.4", "1000"});
const std::vector<Dec> DecRatios = decimals({"0.5", "-0.25", "0.9", "0.123"});
const std::vector<Dec> DecLong = decimals(
    {"0.1234567890123456789012345678901234", "98765.43210987654321098765432109876", "3", "7.1"});

// One key through CalculatorEngine in either model: Y and X typed for the key (rounded to the
// model's digits), a history of 20 snapshots, the key timed alone and undone untimed. The
// figures include the snapshot, the dispatch on the label and the model's arithmetic.
struct EngineCase {
    std::string_view name;
    std::string_view key;
    const char* y;
    const char* x;
    orvane::AngleUnit unit = orvane::AngleUnit::degrees;
};

namespace k = orvane::keys;

constexpr const char* LongY = "98765.43210987654321098765432109876";
constexpr const char* LongX = "0.1234567890123456789012345678901234";

const std::array<EngineCase, 34> EngineCases = {{
    {"+", k::Add, LongY, LongX},
    {"−", k::Subtract, LongY, LongX},
    {"×", k::Multiply, LongY, LongX},
    {"÷", k::Divide, LongY, LongX},
    {"+/-", k::ChangeSign, LongY, LongX},
    {"ENTER", k::Enter, LongY, LongX},
    {"SWAP", k::Swap, LongY, LongX},
    {"DROP", k::Drop, LongY, LongX},
    {"M1 recall", k::M1, LongY, LongX},
    {"LASTx", k::LastX, LongY, LongX},
    {"π", k::Pi, LongY, LongX},
    {"√x", k::SquareRoot, "1", "12.5"},
    {"x²", k::Square, "1", "12.5"},
    {"1÷x", k::Reciprocal, "1", "7.1"},
    {"eˣ", k::Exponential, "1", "12.5"},
    {"ln", k::NaturalLog, "1", "1234.5678"},
    {"10ˣ", k::PowerOfTen, "1", "2.75"},
    {"log", k::CommonLog, "1", "1234.5678"},
    {"sin deg", k::Sine, "1", "45.5"},
    {"cos deg", k::Cosine, "1", "45.5"},
    {"tan deg", k::Tangent, "1", "45.5"},
    {"sin rad", k::Sine, "1", "1.2", orvane::AngleUnit::radians},
    {"sin grad", k::Sine, "1", "123.4", orvane::AngleUnit::gradians},
    {"sin⁻¹ deg", k::ArcSine, "1", "0.123"},
    {"cos⁻¹ deg", k::ArcCosine, "1", "0.123"},
    {"tan⁻¹ deg", k::ArcTangent, "1", "12.5"},
    {"x! whole", k::Factorial, "1", "69"},
    {"x! between", k::Factorial, "1", "7.3"},
    {"yˣ", k::Power, "123.4", "2.75"},
    {"ˣ√y whole x", k::Root, "100", "5"},
    {"ˣ√y fractional x", k::Root, "100", "0.3"},
    {"%", k::Percent, "123.4", "2.75"},
    {"Δ%", k::PercentChange, "123.4", "2.75"},
    {"DRG", k::AngleUnitKey, LongY, LongX},
}};

std::unique_ptr<CalculatorEngine> engineFor(const EngineCase& c, NumberModel model) {
    auto engine = std::make_unique<CalculatorEngine>();
    engine->setNumberModel(model);
    engine->setUndoLimit(UndoLimit);
    engine->setAngleUnit(c.unit);
    const auto push = [&](const char* text) {
        engine->enterValue(*orvane::parsePastedNumber(text, model));
    };
    for (std::int64_t i = 0; i < UndoLimit; ++i) {
        push("1.5");
    }
    engine->onButton(k::Store);
    engine->onButton(k::M1);
    engine->onButton(k::Add); // LASTx
    push(c.y);
    push(c.x);
    return engine;
}

void engineKey(benchmark::State& state, const EngineCase& c, NumberModel model) {
    const auto engine = engineFor(c, model);
    const std::size_t depth = engine->stackDepth();
    for (auto _ : state) {
        const auto start = Clock::now();
        engine->onButton(c.key);
        const auto stop = Clock::now();
        engine->onButton(k::Undo);
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    if (engine->stackDepth() != depth) {
        state.SkipWithError("UNDO did not bring the stack back");
    }
    reportDepth(state, *engine);
}

// DRG takes no snapshot, so UNDO would undo the setup instead: three more presses cycle back.
void engineAngleKey(benchmark::State& state, const EngineCase& c, NumberModel model) {
    const auto engine = engineFor(c, model);
    for (auto _ : state) {
        const auto start = Clock::now();
        engine->onButton(c.key);
        const auto stop = Clock::now();
        engine->onButton(c.key);
        engine->onButton(c.key);
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    reportDepth(state, *engine);
}

// A typed number entered: the digits typed untimed, ENTER (which reads them in the model)
// timed, then undone.
void engineTypedEnter(benchmark::State& state, NumberModel model) {
    const auto engine = engineFor(EngineCases[0], model);
    for (auto _ : state) {
        for (const char c : std::string_view("1234.5678901234567")) {
            engine->onButton(c == '.' ? k::Point : k::Digits[static_cast<std::size_t>(c - '0')]);
        }
        const auto start = Clock::now();
        engine->onButton(k::Enter);
        const auto stop = Clock::now();
        engine->onButton(k::Undo);
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    reportDepth(state, *engine);
}

// Every case in both models, named "engine/binary/+", "engine/decimal/sin deg" and so on.
bool registerEngineCases() {
    for (const NumberModel model : {NumberModel::binary, NumberModel::decimal}) {
        const std::string prefix = "engine/" + std::string(orvane::number::modelName(model)) + "/";
        for (const EngineCase& c : EngineCases) {
            benchmark::RegisterBenchmark((prefix + std::string(c.name)).c_str(),
                                         c.key == k::AngleUnitKey ? engineAngleKey : engineKey, c,
                                         model)
                ->UseManualTime();
        }
        benchmark::RegisterBenchmark((prefix + "typed 17 digits ENTER").c_str(), engineTypedEnter,
                                     model)
            ->UseManualTime();
    }
#ifdef __GLIBC__
    // The decimal one first: the resident figure is only meaningful for the first to run.
    benchmark::RegisterBenchmark("memory/1M values/decimal", memory, NumberModel::decimal)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memory/1M values/binary", memory, NumberModel::binary)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
#endif
    return true;
}

[[maybe_unused]] const bool engineCasesRegistered = registerEngineCases();

} // namespace

BENCHMARK(keyEnter)->Name("key/ENTER")->UseManualTime();
BENCHMARK(keyDrop)->Name("key/DROP")->UseManualTime();
BENCHMARK(keySwap)->Name("key/SWAP")->UseManualTime();
BENCHMARK(keyAdd)->Name("key/+")->UseManualTime();
BENCHMARK(keyChangeSign)->Name("key/+/-")->UseManualTime();
BENCHMARK(keyRecall)->Name("key/M1 recall")->UseManualTime();
BENCHMARK(keyUndo)->Name("key/UNDO")->UseManualTime();

BENCHMARK(pairEnterDrop)->Name("pair/ENTER+DROP");
BENCHMARK(pairSwapSwap)->Name("pair/SWAP+SWAP");
BENCHMARK(pairAddRecall)->Name("pair/+ then M1 recall");
BENCHMARK(pairChangeSignTwice)->Name("pair/+/- twice");
BENCHMARK(pairEnterUndo)->Name("pair/ENTER+UNDO");

BENCHMARK(keyRoll)
    ->Name("key/ROLL")
    ->RangeMultiplier(10)
    ->Range(1'000, 1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(keyRollCopying)
    ->Name("key/ROLL copying")
    ->RangeMultiplier(10)
    ->Range(1'000, 100'000)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(keyAllClear)
    ->Name("key/AC")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(timeOneOperand, sqrt, orvane::squareRoot, Typical)->Name("fn/√x");
BENCHMARK_CAPTURE(timeOneOperand, square, orvane::square, Typical)->Name("fn/x²");
BENCHMARK_CAPTURE(timeOneOperand, reciprocal, orvane::reciprocal, Typical)->Name("fn/1÷x");
BENCHMARK_CAPTURE(timeOneOperand, exp, orvane::exponential, Typical)->Name("fn/eˣ");
BENCHMARK_CAPTURE(timeOneOperand, ln, orvane::naturalLog, Typical)->Name("fn/ln");
BENCHMARK_CAPTURE(timeOneOperand, exp10, orvane::powerOfTen, Typical)->Name("fn/10ˣ");
BENCHMARK_CAPTURE(timeOneOperand, log10, orvane::commonLog, Typical)->Name("fn/log");
BENCHMARK_CAPTURE(timeAngle, sin, orvane::sine, AngleUnit::degrees, Degrees)->Name("fn/sin deg");
BENCHMARK_CAPTURE(timeAngle, cos, orvane::cosine, AngleUnit::degrees, Degrees)->Name("fn/cos deg");
BENCHMARK_CAPTURE(timeAngle, tan, orvane::tangent, AngleUnit::degrees, Degrees)->Name("fn/tan deg");
BENCHMARK_CAPTURE(timeAngle, sinRad, orvane::sine, AngleUnit::radians, Radians)->Name("fn/sin rad");
BENCHMARK_CAPTURE(timeAngle, cosRad, orvane::cosine, AngleUnit::radians, Radians)
    ->Name("fn/cos rad");
BENCHMARK_CAPTURE(timeAngle, tanRad, orvane::tangent, AngleUnit::radians, Radians)
    ->Name("fn/tan rad");
BENCHMARK_CAPTURE(timeAngle, sinGrad, orvane::sine, AngleUnit::gradians, Degrees)
    ->Name("fn/sin grad");
BENCHMARK_CAPTURE(timeAngle, asin, orvane::arcSine, AngleUnit::degrees, Ratios)
    ->Name("fn/sin⁻¹ deg");
BENCHMARK_CAPTURE(timeAngle, acos, orvane::arcCosine, AngleUnit::degrees, Ratios)
    ->Name("fn/cos⁻¹ deg");
BENCHMARK_CAPTURE(timeAngle, atan, orvane::arcTangent, AngleUnit::degrees, Typical)
    ->Name("fn/tan⁻¹ deg");
BENCHMARK_CAPTURE(timeAngle, asinRad, orvane::arcSine, AngleUnit::radians, Ratios)
    ->Name("fn/sin⁻¹ rad");
BENCHMARK_CAPTURE(timeAngle, acosRad, orvane::arcCosine, AngleUnit::radians, Ratios)
    ->Name("fn/cos⁻¹ rad");
BENCHMARK_CAPTURE(timeAngle, atanRad, orvane::arcTangent, AngleUnit::radians, Typical)
    ->Name("fn/tan⁻¹ rad");
BENCHMARK_CAPTURE(timeOneOperand, factorial, orvane::factorial, Whole)->Name("fn/x! whole");
BENCHMARK_CAPTURE(timeOneOperand, gamma, orvane::factorial, Fractional)->Name("fn/x! between");
BENCHMARK_CAPTURE(timeTwoOperands, pow, orvane::power, Pairs)->Name("fn/yˣ");
BENCHMARK_CAPTURE(timeTwoOperands, root, orvane::root, WholeRoots)->Name("fn/ˣ√y whole x");
BENCHMARK_CAPTURE(timeTwoOperands, rootFraction, orvane::root, FractionalRoots)
    ->Name("fn/ˣ√y fractional x");
BENCHMARK_CAPTURE(timeTwoOperands, percent, orvane::percent, Pairs)->Name("fn/%");
BENCHMARK_CAPTURE(timeTwoOperands, percentChange, orvane::percentChange, Pairs)->Name("fn/Δ%");

BENCHMARK_CAPTURE(
    timeDecimal, add, [](Dec y, Dec x) { return dec::add(y, x); }, DecLong)
    ->Name("dec/+");
BENCHMARK_CAPTURE(
    timeDecimal, mul, [](Dec y, Dec x) { return dec::multiply(y, x); }, DecLong)
    ->Name("dec/×");
BENCHMARK_CAPTURE(
    timeDecimal, div, [](Dec y, Dec x) { return dec::divide(y, x); }, DecLong)
    ->Name("dec/÷");
BENCHMARK_CAPTURE(
    timeDecimal, sqrt, [](Dec, Dec x) { return dec::squareRoot(x); }, DecTypical)
    ->Name("dec/√x");
BENCHMARK_CAPTURE(
    timeDecimal, exp, [](Dec, Dec x) { return dec::exponential(x); }, DecTypical)
    ->Name("dec/eˣ");
BENCHMARK_CAPTURE(
    timeDecimal, ln, [](Dec, Dec x) { return dec::naturalLog(x); }, DecTypical)
    ->Name("dec/ln");
BENCHMARK_CAPTURE(
    timeDecimal, log, [](Dec, Dec x) { return dec::commonLog(x); }, DecTypical)
    ->Name("dec/log");
BENCHMARK_CAPTURE(
    timeDecimal, sin, [](Dec, Dec x) { return dec::sine(x, AngleUnit::degrees); }, DecDegrees)
    ->Name("dec/sin deg");
BENCHMARK_CAPTURE(
    timeDecimal, tan, [](Dec, Dec x) { return dec::tangent(x, AngleUnit::degrees); }, DecDegrees)
    ->Name("dec/tan deg");
BENCHMARK_CAPTURE(
    timeDecimal, sinRad, [](Dec, Dec x) { return dec::sine(x, AngleUnit::radians); }, DecTypical)
    ->Name("dec/sin rad");
BENCHMARK_CAPTURE(
    timeDecimal, asin, [](Dec, Dec x) { return dec::arcSine(x, AngleUnit::degrees); }, DecRatios)
    ->Name("dec/sin⁻¹ deg");
BENCHMARK_CAPTURE(
    timeDecimal, pow, [](Dec y, Dec x) { return dec::power(y, x); }, DecTypical)
    ->Name("dec/yˣ");
BENCHMARK_CAPTURE(
    timeDecimal, root, [](Dec y, Dec x) { return dec::root(y, x); }, DecTypical)
    ->Name("dec/ˣ√y");
BENCHMARK_CAPTURE(
    timeDecimal, factorial, [](Dec, Dec x) { return dec::factorial(x); }, DecTypical)
    ->Name("dec/x!");

BENCHMARK_MAIN();
