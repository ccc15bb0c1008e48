/* What the window observers (xperf for X11, wlperf for Wayland) share: their options, the
 * monotonic wall clock and the CPU time a process has used. */
#ifndef ORVANE_BENCH_OBSERVER_H
#define ORVANE_BENCH_OBSERVER_H

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static inline double nowUs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1e6 + (double)ts.tv_nsec / 1e3;
}

/* CPU time the process's threads have run so far (ns), from the scheduler's own accounting:
 * unlike the wall time, it hardly changes with the load of other processes. */
static inline double cpuNs(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* dir = opendir(path);
    if (!dir) {
        return 0;
    }
    double total = 0;
    for (struct dirent* e = readdir(dir); e; e = readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        char stat[600];
        snprintf(stat, sizeof stat, "%s/%s/schedstat", path, e->d_name);
        FILE* f = fopen(stat, "r");
        if (f) {
            unsigned long long ran = 0;
            if (fscanf(f, "%llu", &ran) == 1) {
                total += (double)ran;
            }
            fclose(f);
        }
    }
    closedir(dir);
    return total;
}

struct ObserverOptions {
    const char* keyList; /* -k: the keys to press, as keysym names */
    int rounds;          /* -r: how many times to press them */
    int settleMs;        /* -s: quiet time before the first key */
    char** program;      /* after --: the program and its arguments */
};

/* Reads "[-k KEYS] [-r rounds] [-s settle_ms] -- program args..."; `fail` does not return. */
static inline struct ObserverOptions observerOptions(int argc, char** argv, const char* usage,
                                                     void (*fail)(const char*)) {
    struct ObserverOptions options = {NULL, 1, 300, NULL};
    int argi = 1;
    for (; argi < argc; ++argi) {
        if (strcmp(argv[argi], "--") == 0) {
            ++argi;
            break;
        }
        if (strcmp(argv[argi], "-k") == 0 && argi + 1 < argc) {
            options.keyList = argv[++argi];
        } else if (strcmp(argv[argi], "-r") == 0 && argi + 1 < argc) {
            options.rounds = atoi(argv[++argi]);
        } else if (strcmp(argv[argi], "-s") == 0 && argi + 1 < argc) {
            options.settleMs = atoi(argv[++argi]);
        } else {
            fail(usage);
        }
    }
    if (argi >= argc) {
        fail("no program given");
    }
    options.program = argv + argi;
    return options;
}

/* Starts the program of the options; `fail` does not return. The child execs at once, so the
 * time from here to its first frame is the program's start-up. */
static inline pid_t launchProgram(const struct ObserverOptions* options, const char* tool,
                                  void (*fail)(const char*)) {
    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork failed");
    }
    if (pid == 0) {
        execvp(options->program[0], options->program);
        fprintf(stderr, "%s: exec: %s\n", tool, options->program[0]);
        _exit(127);
    }
    return pid;
}

#endif
