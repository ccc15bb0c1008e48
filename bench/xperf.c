/* Measures a Qt window from outside, as the X server sees it: the time from fork/exec to the
 * first painted frame, and the time from a key press (XTest) to the repaint it causes (XDamage).
 * Meant for Xvfb without a window manager; creates no window of its own.
 *
 *   xperf [-k "KEYSYM ..."] [-r rounds] [-s settle_ms] -- program args...
 *
 * Prints one line per figure, "name value" in microseconds, for bench/ui_bench.sh to collect:
 *   first_frame_us N        fork/exec to the first damage of the first top-level window mapped
 *   first_frame_cpu_us N    CPU time the program's threads had used by then
 *   key_us KEYSYM N         press to the end of the damage burst that follows it
 *   key_cpu_us KEYSYM N     CPU time the program used for that press (read after the burst)
 *   maxrss_kb N             peak resident set of the program (wait4)
 */
#define _POSIX_C_SOURCE 200809L
#define _DEFAULT_SOURCE

#include "observer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { MaxWindows = 64, MaxKeys = 1024 };

static void die(const char* what) {
    fprintf(stderr, "xperf: %s\n", what);
    exit(2);
}

/* Waits until the connection has an event or `deadline` (µs, monotonic) passes. */
static int waitEvent(Display* dpy, double deadline) {
    while (!XPending(dpy)) {
        const double left = deadline - nowUs();
        if (left <= 0) {
            return 0;
        }
        struct timeval tv;
        tv.tv_sec = (time_t)(left / 1e6);
        tv.tv_usec = (suseconds_t)((long)left % 1000000L);
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(dpy), &fds);
        if (select(ConnectionNumber(dpy) + 1, &fds, NULL, NULL, &tv) < 0 && errno != EINTR) {
            die("select failed");
        }
    }
    return 1;
}

static int ignoreErrors(Display* dpy, XErrorEvent* e) {
    (void)dpy;
    (void)e;
    return 0; /* windows of the child come and go; a BadWindow on one of them is harmless */
}

struct Tracked {
    Window window;
    Damage damage;
};

int main(int argc, char** argv) {
    const struct ObserverOptions options = observerOptions(
        argc, argv,
        "usage: xperf [-k \"KEYSYM ...\"] [-r rounds] [-s settle_ms] -- program args...", die);
    const char* keyList = options.keyList;
    const int rounds = options.rounds;
    const int settleMs = options.settleMs;

    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        die("cannot open the display");
    }
    XSetErrorHandler(ignoreErrors);
    int damageEvent = 0;
    int damageError = 0;
    int xtestEvent = 0;
    int xtestError = 0;
    int major = 0;
    int minor = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        die("no DAMAGE extension");
    }
    if (!XTestQueryExtension(dpy, &xtestEvent, &xtestError, &major, &minor)) {
        die("no XTEST extension");
    }
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    /* Every window the child creates on the root gets a Damage object at once, while it is
     * still unmapped: the first paint cannot be missed, and an unmapped window draws nothing. */
    struct Tracked tracked[MaxWindows];
    int trackedCount = 0;
    Window mapped = None;

    const double launch = nowUs();
    const pid_t child = launchProgram(&options, "xperf", die);

    double firstFrame = 0;
    double firstFrameCpu = 0;
    const double startDeadline = launch + 20e6;
    while (firstFrame == 0) {
        if (!waitEvent(dpy, startDeadline)) {
            kill(child, SIGKILL);
            die("no first frame within 20 s");
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == CreateNotify && trackedCount < MaxWindows) {
            tracked[trackedCount].window = ev.xcreatewindow.window;
            tracked[trackedCount].damage =
                XDamageCreate(dpy, ev.xcreatewindow.window, XDamageReportNonEmpty);
            ++trackedCount;
        } else if (ev.type == MapNotify && mapped == None) {
            mapped = ev.xmap.window;
        } else if (ev.type == damageEvent + XDamageNotify) {
            const XDamageNotifyEvent* d = (const XDamageNotifyEvent*)&ev;
            if (mapped != None && d->drawable == mapped) {
                firstFrame = nowUs();
                firstFrameCpu = cpuNs(child);
            }
        }
    }
    printf("first_frame_us %.0f\n", firstFrame - launch);
    printf("first_frame_cpu_us %.0f\n", firstFrameCpu / 1e3);
    fflush(stdout);

    /* The top-level window's damage from here on reports every rectangle, so a repaint that
     * flushes several regions is seen to its end. */
    Damage damage = None;
    for (int i = 0; i < trackedCount; ++i) {
        XDamageDestroy(dpy, tracked[i].damage);
    }
    damage = XDamageCreate(dpy, mapped, XDamageReportRawRectangles);

    /* Lets the start settle: the late parts of start-up (stored settings, timers) repaint too. */
    const double settleEnd = nowUs() + settleMs * 1000.0;
    while (waitEvent(dpy, settleEnd)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
    }

    if (keyList) {
        KeyCode codes[MaxKeys];
        char names[MaxKeys][32];
        int keyCount = 0;
        char* list = strdup(keyList);
        for (char* tok = strtok(list, " "); tok; tok = strtok(NULL, " ")) {
            if (keyCount == MaxKeys) {
                die("too many keys");
            }
            const KeySym sym = XStringToKeysym(tok);
            if (sym == NoSymbol || (codes[keyCount] = XKeysymToKeycode(dpy, sym)) == 0) {
                fprintf(stderr, "xperf: no key for %s\n", tok);
                exit(2);
            }
            snprintf(names[keyCount], sizeof names[keyCount], "%s", tok);
            ++keyCount;
        }
        free(list);

        XSetInputFocus(dpy, mapped, RevertToParent, CurrentTime);
        XSync(dpy, False);
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < keyCount; ++k) {
                /* Stale damage is dropped, then the press is timed to the last rectangle of
                 * the burst it causes (no further damage for 30 ms). */
                XSync(dpy, False);
                while (XPending(dpy)) {
                    XEvent ev;
                    XNextEvent(dpy, &ev);
                }
                XDamageSubtract(dpy, damage, None, None);
                const double cpuBefore = cpuNs(child);
                const double pressed = nowUs();
                XTestFakeKeyEvent(dpy, codes[k], True, CurrentTime);
                XFlush(dpy);
                double first = 0;
                double last = 0;
                for (;;) {
                    const double deadline = first == 0 ? pressed + 2e6 : last + 30e3;
                    if (!waitEvent(dpy, deadline)) {
                        break;
                    }
                    XEvent ev;
                    XNextEvent(dpy, &ev);
                    if (ev.type == damageEvent + XDamageNotify) {
                        last = nowUs();
                        if (first == 0) {
                            first = last;
                        }
                    }
                }
                XTestFakeKeyEvent(dpy, codes[k], False, CurrentTime);
                XFlush(dpy);
                if (first == 0) {
                    printf("key_none %s\n", names[k]);
                } else {
                    printf("key_us %s %.0f\n", names[k], last - pressed);
                    printf("key_cpu_us %s %.0f\n", names[k], (cpuNs(child) - cpuBefore) / 1e3);
                }
                /* The release repaints nothing; anything it did is dropped above. */
                const double quiet = nowUs() + 20e3;
                while (waitEvent(dpy, quiet)) {
                    XEvent ev;
                    XNextEvent(dpy, &ev);
                }
            }
        }
        fflush(stdout);
    }

    /* Closes the window the way a window manager would, so the program exits normally. */
    const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XEvent close;
    memset(&close, 0, sizeof close);
    close.xclient.type = ClientMessage;
    close.xclient.window = mapped;
    close.xclient.message_type = protocols;
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long)deleteWindow;
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, mapped, False, NoEventMask, &close);
    XFlush(dpy);

    int status = 0;
    struct rusage usage;
    const double exitDeadline = nowUs() + 5e6;
    pid_t done = 0;
    while ((done = wait4(child, &status, WNOHANG, &usage)) == 0 && nowUs() < exitDeadline) {
        usleep(2000);
    }
    if (done == 0) {
        kill(child, SIGKILL);
        wait4(child, &status, 0, &usage);
        fprintf(stderr, "xperf: the program did not close; killed\n");
    }
    printf("maxrss_kb %ld\n", usage.ru_maxrss);
    XDamageDestroy(dpy, damage);
    XCloseDisplay(dpy);
    return 0;
}
