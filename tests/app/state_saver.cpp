// Saves one state after another through StackKeeper until it is killed, for the SIGKILL case of
// test_state_file. State k is self-checking: every value it holds is k, its stack `depth` deep.
// Usage: state_saver <settings file> <depth>; prints "saving" once the first save is written.

#include "app/stack_keeper.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace orvane;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: state_saver <settings file> <depth>\n", stderr);
        return 2;
    }
    const long depth = std::strtol(argv[2], nullptr, 10);
    double k = 0;
    StackKeeper keeper(QString::fromLocal8Bit(argv[1]), [&k, depth] {
        EngineState state;
        for (long i = 0; i < depth; ++i) {
            state.stack.push(k);
        }
        state.memory[0] = k;
        state.lastX = k;
        // Snapshots that share nothing with the stack, and one that shares all but its top.
        state.history.push_back(state.stack);
        state.history.back().pop();
        state.history.back().push(-k);
        state.history.push_back(state.stack);
        return state;
    });
    keeper.setEnabled(true);
    bool told = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++k;
        keeper.changed();
        if (!told && keeper.savesWritten() > 0) {
            told = true;
            std::puts("saving");
            std::fflush(stdout);
        }
    });
    tick.start(1);
    return QCoreApplication::exec();
}
