// What keeping the stack costs: the text of a state and its save to a file (temp, fsync,
// rename), and the load of that file back into stacks, for 10^3 and 10^6 values with a full
// undo history of 20 snapshots as keys leave them. The save runs on a thread of its own in the
// app; the load runs once at start, off the UI thread.
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for medians.

#include "app/state_file.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

using orvane::EngineState;
using orvane::detail::StateFile;

// `depth` values, the last 20 keys' snapshots (an ENTER or an operator each), M1 and LASTx.
EngineState deepState(std::size_t depth) {
    EngineState s;
    for (std::size_t i = 0; i < depth; ++i) {
        s.stack.push(0.1 * static_cast<double>(i) + 1.0 / 3);
    }
    for (int i = 0; i < 20; ++i) {
        s.history.push_back(s.stack);
        if (i % 2 == 0) {
            s.stack.push(s.stack.top());
        } else {
            const double x = s.stack.top().binaryValue();
            s.stack.pop();
            const double y = s.stack.top().binaryValue();
            s.stack.pop();
            s.stack.push(y + x);
        }
    }
    s.memory[0] = 1.5;
    s.lastX = 2.5;
    return s;
}

void save(benchmark::State& bench) {
    const EngineState state = deepState(static_cast<std::size_t>(bench.range(0)));
    QTemporaryDir dir;
    StateFile file(dir.filePath(QStringLiteral("Orvane.state")));
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const auto text = orvane::detail::stateText(state);
        bytes = text->size();
        if (!file.save(*text)) {
            bench.SkipWithError("save failed");
        }
    }
    bench.counters["file_bytes"] = static_cast<double>(bytes);
}

void load(benchmark::State& bench) {
    QTemporaryDir dir;
    StateFile file(dir.filePath(QStringLiteral("Orvane.state")));
    if (!file.save(
            *orvane::detail::stateText(deepState(static_cast<std::size_t>(bench.range(0)))))) {
        bench.SkipWithError("save failed");
        return;
    }
    for (auto _ : bench) {
        StateFile::Loaded loaded = file.load();
        if (loaded.found != StateFile::Found::state) {
            bench.SkipWithError("load failed");
        }
        benchmark::DoNotOptimize(loaded.state.stack.size());
        bench.PauseTiming(); // freeing a million nodes is not part of the start
        loaded = {};
        bench.ResumeTiming();
    }
}

} // namespace

BENCHMARK(save)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(load)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
