#include "display/number_format.h"
#include "display/stack_scroll.h"
#include "engine/value_stack.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// What a stack holds in practice: integers, short decimals, quotients with long expansions,
// and very large and very small values, in a fixed shuffled order.
std::vector<double> mixedValues() {
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int> small(-99999, 99999);
    std::uniform_int_distribution<int> exponent(-300, 300);
    std::vector<double> values;
    for (int i = 0; i < 256; ++i) {
        values.push_back(small(rng));                                 // 1234
        values.push_back(small(rng) / 100.0);                         // 12.34
        values.push_back(small(rng) / 3.0 + 1.0 / 7.0);               // 1/3-like
        values.push_back(small(rng) * std::pow(10.0, exponent(rng))); // large and tiny
    }
    std::shuffle(values.begin(), values.end(), rng);
    return values;
}

void runFormat(benchmark::State& state, std::int64_t decimalPlaces) {
    const std::vector<double> values = mixedValues();
    const bool thousandsSep = state.range(0) != 0;
    std::size_t i = 0;
    for (auto _ : state) {
        std::string text = orvane::fmt(decimalPlaces, thousandsSep, values[i]);
        benchmark::DoNotOptimize(text);
        i = (i + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FormatAutomatic(benchmark::State& state) {
    runFormat(state, -1);
}

void BM_FormatFixed2(benchmark::State& state) {
    runFormat(state, 2);
}

void BM_FormatFixed20(benchmark::State& state) {
    runFormat(state, 20);
}

// One kind of value at a time, to see which path costs what.
void BM_FormatByKind(benchmark::State& state) {
    static const double kinds[] = {123456.0, 1234.56,    1.0 / 3.0,
                                   1.5e300,  1.2345e-10, 1152921504606846976.0};
    const double value = kinds[state.range(0)];
    const std::int64_t decimalPlaces = state.range(1);
    for (auto _ : state) {
        std::string text = orvane::fmt(decimalPlaces, true, value);
        benchmark::DoNotOptimize(text);
    }
}

// The four rows of a view moved `offset` levels down a stack of a million: each step of the view
// walks down to the first level shown, so the cost grows with the offset.
void BM_ScrolledRows(benchmark::State& state) {
    static const orvane::ValueStack stack = [] {
        orvane::ValueStack s;
        for (int i = 0; i < 1000000; ++i) {
            s.push(i / 7.0);
        }
        return s;
    }();
    const auto offset = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        orvane::PanelRows rows = orvane::scrolledRows(stack, "", false, offset, {-1, true});
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

BENCHMARK(BM_FormatAutomatic)->ArgName("sep")->Arg(0)->Arg(1);
BENCHMARK(BM_FormatFixed2)->ArgName("sep")->Arg(0)->Arg(1);
BENCHMARK(BM_FormatFixed20)->ArgName("sep")->Arg(0)->Arg(1);
BENCHMARK(BM_FormatByKind)
    ->ArgNames({"kind", "decimals"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {-1, 20}});
BENCHMARK(BM_ScrolledRows)->ArgName("offset")->Arg(0)->Arg(1)->Arg(1000)->Arg(999996);

BENCHMARK_MAIN();
