// A pointer for the Wayland end-to-end test: a virtual pointer on a wlroots compositor's seat
// (zwlr_virtual_pointer_v1, which sway offers), driven one command a line from standard input:
//   move X Y    puts the pointer at X,Y of the output layout, in logical pixels
//   press       presses the left button
//   release     releases it
// It answers each command with "ok" once the compositor has handled it, so the caller can hold
// the button down for as long as a condition takes. At the end of its input it releases a
// button it still holds. Debian's tools cannot hold a Wayland pointer button (wtype is a
// keyboard only), hence this.
//
// Usage: wlpointer <layout width> <layout height>
// Exits 0 at the end of its input, 1 on a bad command, 2 when the compositor offers no
// virtual pointer.

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr std::uint32_t LeftButton = 0x110; // BTN_LEFT

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener RegistryListener = {onGlobal, onGlobalRemove};

std::uint32_t nowMs() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wlpointer <layout width> <layout height>\n");
        return 1;
    }
    const auto width = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto height = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wlpointer: cannot connect to the Wayland display\n");
        return 2;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.manager == nullptr) {
        std::fprintf(stderr, "wlpointer: the compositor offers no %s\n",
                     zwlr_virtual_pointer_manager_v1_interface.name);
        wl_display_disconnect(display);
        return 2;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    // On the seat from now on, before any command.
    wl_display_roundtrip(display);

    int status = 0;
    bool held = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        unsigned x = 0;
        unsigned y = 0;
        if (std::sscanf(line.c_str(), "move %u %u", &x, &y) == 2) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, nowMs(), x, y, width, height);
        } else if (line == "press" || line == "release") {
            held = line == "press";
            zwlr_virtual_pointer_v1_button(pointer, nowMs(), LeftButton,
                                           held ? WL_POINTER_BUTTON_STATE_PRESSED
                                                : WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            std::fprintf(stderr, "wlpointer: unknown command: %s\n", line.c_str());
            status = 1;
            break;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "wlpointer: lost the Wayland display\n");
            return 2;
        }
        std::printf("ok\n");
        std::fflush(stdout);
    }
    if (held) {
        zwlr_virtual_pointer_v1_button(pointer, nowMs(), LeftButton,
                                       WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
