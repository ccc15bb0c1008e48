/* Measures a Qt window from outside, as a wlroots compositor (sway) presents it: the time from
 * fork/exec to the first frame the compositor presents with the program's window in it, and the
 * time from a key press (a virtual keyboard of its own) to the frame that shows its repaint. The
 * Wayland twin of xperf.c; creates no window of its own.
 *
 *   wlperf [-k "KEYSYM ..."] [-r rounds] [-s settle_ms] -- program args...
 *
 * Prints one line per figure, "name value" in microseconds, for bench/ui_bench.sh to collect:
 *   first_frame_us N        fork/exec to the first presented frame after the program's
 *                           toplevel window appeared
 *   first_frame_cpu_us N    CPU time the program's threads had used by then
 *   key_us KEYSYM N         press to the last presented frame of the burst that follows it
 *   key_none KEYSYM         a press after which no frame came within 2 s
 *   key_cpu_us KEYSYM N     CPU time the program used for that press (read after the burst)
 *   maxrss_kb N             peak resident set of the program (wait4)
 *
 * Frames are seen through wlr-screencopy's copy_with_damage: a copy request is answered only
 * when the compositor commits a frame of the output that something damaged, with the time the
 * frame was committed (CLOCK_MONOTONIC), which is the time taken here. Only a 1x1 region is
 * copied, so the copy costs the compositor next to nothing; the damage is the whole output's.
 * The window is found, focused and closed through wlr-foreign-toplevel-management, as a task
 * bar would: the close is the xdg_toplevel close a user's click on the close button sends.
 * Meant for a compositor that shows nothing else (no bar, no cursor, no wallpaper changes).
 */
#define _GNU_SOURCE

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

#include "observer.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { MaxKeys = 1024, MaxOldWindows = 64 };

static pid_t child = -1;

static void die(const char* what) {
    fprintf(stderr, "wlperf: %s\n", what);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, NULL, 0);
    }
    exit(2);
}

static struct wl_display* display;
static struct wl_shm* shm;
static struct wl_seat* seat;
static struct wl_output* output;
static struct zwlr_screencopy_manager_v1* screencopy;
static struct zwp_virtual_keyboard_manager_v1* keyboardManager;
static struct zwlr_foreign_toplevel_manager_v1* toplevels;

/* The toplevels there before the program started, and the program's own window. */
static struct zwlr_foreign_toplevel_handle_v1* oldWindows[MaxOldWindows];
static int oldWindowCount;
static int launched;
static struct zwlr_foreign_toplevel_handle_v1* window;
static int windowActivated;
static int windowClosed;

/* One copy request is kept pending at all times; each answer is a presented frame. */
static struct zwlr_screencopy_frame_v1* frame;
static int copyRequested;
static struct wl_buffer* copyBuffer;
static unsigned long frames;      /* frames presented since the start */
static double lastPresented;      /* when the last of them was committed (µs, monotonic) */
static unsigned long windowFrame; /* frames presented when the window appeared */

static int waitEvents(double deadline);

static void registryGlobal(void* data, struct wl_registry* registry, uint32_t name,
                           const char* interface, uint32_t version) {
    (void)data;
    if (strcmp(interface, wl_shm_interface.name) == 0) {
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    } else if (strcmp(interface, wl_output_interface.name) == 0 && !output) {
        output = wl_registry_bind(registry, name, &wl_output_interface, 1);
    } else if (strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 && version >= 3) {
        screencopy = wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 3);
    } else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        keyboardManager =
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    } else if (strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
        toplevels = wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                                     version < 3 ? version : 3);
    }
}

static void registryGlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryListener = {registryGlobal, registryGlobalRemove};

static void toplevelTitle(void* data, struct zwlr_foreign_toplevel_handle_v1* handle,
                          const char* title) {
    (void)data;
    (void)handle;
    (void)title;
}

static void toplevelAppId(void* data, struct zwlr_foreign_toplevel_handle_v1* handle,
                          const char* appId) {
    (void)data;
    (void)handle;
    (void)appId;
}

static void toplevelOutput(void* data, struct zwlr_foreign_toplevel_handle_v1* handle,
                           struct wl_output* out) {
    (void)data;
    (void)handle;
    (void)out;
}

static void toplevelState(void* data, struct zwlr_foreign_toplevel_handle_v1* handle,
                          struct wl_array* states) {
    (void)data;
    if (handle != window) {
        return;
    }
    windowActivated = 0;
    const uint32_t* state;
    wl_array_for_each(state, states) {
        if (*state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) {
            windowActivated = 1;
        }
    }
}

static void toplevelDone(void* data, struct zwlr_foreign_toplevel_handle_v1* handle) {
    (void)data;
    (void)handle;
}

static void toplevelClosed(void* data, struct zwlr_foreign_toplevel_handle_v1* handle) {
    (void)data;
    if (handle == window) {
        windowClosed = 1;
    }
}

static void toplevelParent(void* data, struct zwlr_foreign_toplevel_handle_v1* handle,
                           struct zwlr_foreign_toplevel_handle_v1* parent) {
    (void)data;
    (void)handle;
    (void)parent;
}

static const struct zwlr_foreign_toplevel_handle_v1_listener toplevelListener = {
    toplevelTitle, toplevelAppId, toplevelOutput, toplevelOutput,
    toplevelState, toplevelDone,  toplevelClosed, toplevelParent};

/* The program's window is the first toplevel that appears after the fork. Sway announces a
 * toplevel when it maps the window, before the frame that shows it is drawn. */
static void toplevelNew(void* data, struct zwlr_foreign_toplevel_manager_v1* manager,
                        struct zwlr_foreign_toplevel_handle_v1* handle) {
    (void)data;
    (void)manager;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &toplevelListener, NULL);
    if (!launched) {
        if (oldWindowCount < MaxOldWindows) {
            oldWindows[oldWindowCount++] = handle;
        }
    } else if (!window) {
        window = handle;
        windowFrame = frames;
    }
}

static void toplevelsFinished(void* data, struct zwlr_foreign_toplevel_manager_v1* manager) {
    (void)data;
    (void)manager;
}

static const struct zwlr_foreign_toplevel_manager_v1_listener toplevelsListener = {
    toplevelNew, toplevelsFinished};

static void frameBuffer(void* data, struct zwlr_screencopy_frame_v1* f, uint32_t format,
                        uint32_t width, uint32_t height, uint32_t stride) {
    (void)data;
    (void)f;
    if (copyBuffer) {
        return;
    }
    const size_t size = (size_t)stride * height;
    const int fd = memfd_create("wlperf-copy", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) < 0) {
        die("cannot make the copy buffer");
    }
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, (int32_t)size);
    copyBuffer = wl_shm_pool_create_buffer(pool, 0, (int32_t)width, (int32_t)height,
                                           (int32_t)stride, format);
    wl_shm_pool_destroy(pool);
    close(fd);
}

static void frameFlags(void* data, struct zwlr_screencopy_frame_v1* f, uint32_t flags) {
    (void)data;
    (void)f;
    (void)flags;
}

static void frameReady(void* data, struct zwlr_screencopy_frame_v1* f, uint32_t secHi,
                       uint32_t secLo, uint32_t nsec) {
    (void)data;
    const double sec = (double)(((uint64_t)secHi << 32) | secLo);
    lastPresented = sec * 1e6 + (double)nsec / 1e3;
    ++frames;
    zwlr_screencopy_frame_v1_destroy(f);
    frame = NULL;
}

static void frameFailed(void* data, struct zwlr_screencopy_frame_v1* f) {
    (void)data;
    (void)f;
    die("the compositor could not copy a frame");
}

static void frameDamage(void* data, struct zwlr_screencopy_frame_v1* f, uint32_t x, uint32_t y,
                        uint32_t width, uint32_t height) {
    (void)data;
    (void)f;
    (void)x;
    (void)y;
    (void)width;
    (void)height;
}

static void frameDmabuf(void* data, struct zwlr_screencopy_frame_v1* f, uint32_t format,
                        uint32_t width, uint32_t height) {
    (void)data;
    (void)f;
    (void)format;
    (void)width;
    (void)height;
}

/* Every buffer type is announced by now; the copy waits for the next damaged frame. */
static void frameBufferDone(void* data, struct zwlr_screencopy_frame_v1* f) {
    (void)data;
    if (!copyBuffer) {
        die("the compositor offers no shared-memory buffer for copies");
    }
    zwlr_screencopy_frame_v1_copy_with_damage(f, copyBuffer);
    copyRequested = 1;
}

static const struct zwlr_screencopy_frame_v1_listener frameListener = {
    frameBuffer, frameFlags, frameReady, frameFailed, frameDamage, frameDmabuf, frameBufferDone};

/* Asks for the next damaged frame unless that is asked already. The copy request itself goes
 * out once the compositor has described the buffer, one round trip later. */
static void watchFrames(void) {
    if (frame) {
        return;
    }
    copyRequested = 0;
    frame = zwlr_screencopy_manager_v1_capture_output_region(screencopy, 0, output, 0, 0, 1, 1);
    zwlr_screencopy_frame_v1_add_listener(frame, &frameListener, NULL);
    wl_display_flush(display);
}

/* Dispatches events until `deadline` (µs, monotonic) or until some arrive; 0 on a timeout. A
 * presented frame is asked for again at once, so none is missed. */
static int waitEvents(double deadline) {
    for (;;) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                die("lost the compositor");
            }
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            die("lost the compositor");
        }
        const double left = deadline - nowUs();
        if (left <= 0) {
            wl_display_cancel_read(display);
            return 0;
        }
        struct pollfd fds = {wl_display_get_fd(display), POLLIN, 0};
        struct timespec timeout;
        timeout.tv_sec = (time_t)(left / 1e6);
        timeout.tv_nsec = (long)((left - (double)timeout.tv_sec * 1e6) * 1e3);
        const int ready = ppoll(&fds, 1, &timeout, NULL);
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno != EINTR) {
                die("poll failed");
            }
            continue;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            die("lost the compositor");
        }
        watchFrames();
        return 1;
    }
}

/* Dispatches everything that arrives until nothing has for `quietMs`. */
static void waitQuiet(double quietMs) {
    while (waitEvents(nowUs() + quietMs * 1000.0)) {
    }
}

/* A keymap of the standard US layout, made by libxkbcommon, and its keycode of each keysym. */
static struct xkb_keymap* makeKeymap(struct zwp_virtual_keyboard_v1* keyboard) {
    struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const struct xkb_rule_names names = {NULL, NULL, NULL, NULL, NULL};
    struct xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    if (!keymap) {
        die("cannot make a keymap (is xkb-data installed?)");
    }
    xkb_context_unref(context);
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = strlen(text) + 1;
    const int fd = memfd_create("wlperf-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size) {
        die("cannot hand over the keymap");
    }
    free(text);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    close(fd);
    return keymap;
}

/* The evdev code of the key that types `sym` without modifiers, or -1. */
static int keyCode(struct xkb_keymap* keymap, xkb_keysym_t sym) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = NULL;
        if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) > 0 && syms[0] == sym) {
            return (int)code - 8; /* xkb keycodes are evdev codes plus 8 */
        }
    }
    return -1;
}

static uint32_t nowMs(void) {
    return (uint32_t)((uint64_t)nowUs() / 1000);
}

/* Ends the program after the close request: a normal exit within 5 s, else SIGTERM, then
 * SIGKILL. Returns its resource usage. */
static struct rusage endProgram(void) {
    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    const int signals[] = {0, SIGTERM, SIGKILL};
    for (int i = 0; i < 3; ++i) {
        if (signals[i] != 0) {
            fprintf(stderr, "wlperf: the program did not close; sending signal %d\n", signals[i]);
            kill(child, signals[i]);
        }
        const double deadline = nowUs() + 5e6;
        for (;;) {
            const pid_t done = wait4(child, &status, WNOHANG, &usage);
            if (done == child) {
                child = -1;
                return usage;
            }
            if (nowUs() >= deadline) {
                break;
            }
            /* Keeps the connection drained while the program winds down; 2 ms steps. */
            waitEvents(nowUs() + 2000.0);
        }
    }
    die("the program does not end");
    return usage;
}

int main(int argc, char** argv) {
    const struct ObserverOptions options = observerOptions(
        argc, argv,
        "usage: wlperf [-k \"KEYSYM ...\"] [-r rounds] [-s settle_ms] -- program args...", die);
    const char* keyList = options.keyList;
    const int rounds = options.rounds;
    const int settleMs = options.settleMs;

    display = wl_display_connect(NULL);
    if (!display) {
        die("cannot connect to the Wayland compositor (WAYLAND_DISPLAY)");
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    wl_display_roundtrip(display);
    if (!shm || !seat || !output) {
        die("the compositor has no wl_shm, wl_seat or wl_output");
    }
    if (!screencopy) {
        die("the compositor has no zwlr_screencopy_manager_v1 of version 3");
    }
    if (!keyboardManager) {
        die("the compositor has no zwp_virtual_keyboard_manager_v1");
    }
    if (!toplevels) {
        die("the compositor has no zwlr_foreign_toplevel_manager_v1");
    }
    zwlr_foreign_toplevel_manager_v1_add_listener(toplevels, &toplevelsListener, NULL);

    /* The keyboard is on the seat before the program starts, so the program makes its
     * wl_keyboard at once and gets this keymap with it. */
    struct zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);
    struct xkb_keymap* keymap = makeKeymap(keyboard);
    uint32_t codes[MaxKeys];
    char names[MaxKeys][32];
    int keyCount = 0;
    if (keyList) {
        char* list = strdup(keyList);
        for (char* tok = strtok(list, " "); tok; tok = strtok(NULL, " ")) {
            if (keyCount == MaxKeys) {
                die("too many keys");
            }
            const xkb_keysym_t sym = xkb_keysym_from_name(tok, XKB_KEYSYM_NO_FLAGS);
            const int code = sym == XKB_KEY_NoSymbol ? -1 : keyCode(keymap, sym);
            if (code < 0) {
                fprintf(stderr, "wlperf: no key for %s\n", tok);
                exit(2);
            }
            codes[keyCount] = (uint32_t)code;
            snprintf(names[keyCount], sizeof names[keyCount], "%s", tok);
            ++keyCount;
        }
        free(list);
    }
    xkb_keymap_unref(keymap);

    /* Windows already there are announced now, and frames already damaged are let through. */
    wl_display_roundtrip(display);
    watchFrames();
    waitQuiet(50);

    const double launch = nowUs();
    launched = 1;
    child = launchProgram(&options, "wlperf", die);

    double firstFrame = 0;
    double firstFrameCpu = 0;
    const double startDeadline = launch + 20e6;
    while (firstFrame == 0) {
        if (!waitEvents(startDeadline)) {
            die("no first frame within 20 s");
        }
        if (window && frames > windowFrame) {
            firstFrame = lastPresented;
            firstFrameCpu = cpuNs(child);
        } else if (waitpid(child, NULL, WNOHANG) == child) {
            child = -1;
            die("the program ended before showing a window");
        }
    }
    printf("first_frame_us %.0f\n", firstFrame - launch);
    printf("first_frame_cpu_us %.0f\n", firstFrameCpu / 1e3);
    fflush(stdout);

    /* Lets the start settle: the late parts of start-up (stored settings, timers) repaint too. */
    const double settleEnd = nowUs() + settleMs * 1000.0;
    while (waitEvents(settleEnd)) {
    }

    if (keyCount > 0) {
        /* Sway focuses a new window itself; asked again, as xperf does, and waited for. */
        if (!windowActivated) {
            zwlr_foreign_toplevel_handle_v1_activate(window, seat);
        }
        const double focusDeadline = nowUs() + 5e6;
        while (!windowActivated && !windowClosed) {
            if (!waitEvents(focusDeadline)) {
                die("the window did not get the keyboard focus within 5 s");
            }
        }
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < keyCount; ++k) {
                /* The copy request must be with the compositor before the key is: then the
                 * first frame committed after the key is the first one seen. */
                watchFrames();
                while (!copyRequested) {
                    if (!waitEvents(nowUs() + 2e6)) {
                        die("the compositor does not answer");
                    }
                }
                const double cpuBefore = cpuNs(child);
                const double pressed = nowUs();
                zwp_virtual_keyboard_v1_key(keyboard, nowMs(), codes[k],
                                            WL_KEYBOARD_KEY_STATE_PRESSED);
                wl_display_flush(display);
                /* Timed to the last frame of the burst the press causes (no further frame for
                 * 30 ms, more than one frame period of the compositor). */
                double first = 0;
                double last = 0;
                double lastSeen = 0;
                for (;;) {
                    const double deadline = first == 0 ? pressed + 2e6 : lastSeen + 30e3;
                    const unsigned long framesSeen = frames;
                    if (!waitEvents(deadline)) {
                        break;
                    }
                    if (frames != framesSeen && lastPresented >= pressed) {
                        last = lastPresented;
                        lastSeen = nowUs();
                        if (first == 0) {
                            first = last;
                        }
                    }
                }
                zwp_virtual_keyboard_v1_key(keyboard, nowMs(), codes[k],
                                            WL_KEYBOARD_KEY_STATE_RELEASED);
                wl_display_flush(display);
                if (first == 0) {
                    printf("key_none %s\n", names[k]);
                } else {
                    printf("key_us %s %.0f\n", names[k], last - pressed);
                    printf("key_cpu_us %s %.0f\n", names[k], (cpuNs(child) - cpuBefore) / 1e3);
                }
                /* The release repaints nothing; anything it did is let through here. */
                waitQuiet(20);
            }
        }
        fflush(stdout);
    }

    /* Closes the window the way a user's click on its close button would. */
    zwlr_foreign_toplevel_handle_v1_close(window);
    wl_display_flush(display);
    const struct rusage usage = endProgram();
    printf("maxrss_kb %ld\n", usage.ru_maxrss);
    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_disconnect(display);
    return 0;
}
