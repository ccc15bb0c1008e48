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

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

namespace {

// The two interfaces of wlr-virtual-pointer-unstable-v1, version 1, written out by hand: the
// requests in their protocol order with their signatures. Only motion_absolute, button, frame
// and the destructors are sent.
const wl_interface* NoTypes[4] = {nullptr, nullptr, nullptr, nullptr};

const wl_message PointerRequests[] = {
    {"motion", "uff", NoTypes},   {"motion_absolute", "uuuuu", NoTypes},
    {"button", "uuu", NoTypes},   {"axis", "uuf", NoTypes},
    {"frame", "", NoTypes},       {"axis_source", "u", NoTypes},
    {"axis_stop", "uu", NoTypes}, {"axis_discrete", "uufi", NoTypes},
    {"destroy", "", NoTypes},
};
const wl_interface PointerInterface = {
    "zwlr_virtual_pointer_v1", 1, static_cast<int>(std::size(PointerRequests)),
    PointerRequests,           0, nullptr};

const wl_interface* CreateTypes[] = {&wl_seat_interface, &PointerInterface};
const wl_message ManagerRequests[] = {
    {"create_virtual_pointer", "?on", CreateTypes},
    {"destroy", "", NoTypes},
};
const wl_interface ManagerInterface = {"zwlr_virtual_pointer_manager_v1",
                                       1,
                                       static_cast<int>(std::size(ManagerRequests)),
                                       ManagerRequests,
                                       0,
                                       nullptr};

enum PointerRequest : std::uint32_t {
    MotionAbsolute = 1,
    Button = 2,
    Frame = 4,
    DestroyPointer = 8,
};
constexpr std::uint32_t DestroyManager = 1;
constexpr std::uint32_t LeftButton = 0x110; // BTN_LEFT
constexpr std::uint32_t Released = 0;
constexpr std::uint32_t Pressed = 1;

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, ManagerInterface.name) == 0) {
        globals->manager =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &ManagerInterface, 1));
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
        std::fprintf(stderr, "wlpointer: the compositor offers no %s\n", ManagerInterface.name);
        wl_display_disconnect(display);
        return 2;
    }
    wl_proxy* pointer =
        wl_proxy_marshal_constructor(globals.manager, 0, &PointerInterface, globals.seat, nullptr);
    // On the seat from now on, before any command.
    wl_display_roundtrip(display);

    int status = 0;
    bool held = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        unsigned x = 0;
        unsigned y = 0;
        if (std::sscanf(line.c_str(), "move %u %u", &x, &y) == 2) {
            wl_proxy_marshal(pointer, MotionAbsolute, nowMs(), x, y, width, height);
        } else if (line == "press" || line == "release") {
            held = line == "press";
            wl_proxy_marshal(pointer, Button, nowMs(), LeftButton, held ? Pressed : Released);
        } else {
            std::fprintf(stderr, "wlpointer: unknown command: %s\n", line.c_str());
            status = 1;
            break;
        }
        wl_proxy_marshal(pointer, Frame);
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "wlpointer: lost the Wayland display\n");
            return 2;
        }
        std::printf("ok\n");
        std::fflush(stdout);
    }
    if (held) {
        wl_proxy_marshal(pointer, Button, nowMs(), LeftButton, Released);
        wl_proxy_marshal(pointer, Frame);
    }
    wl_proxy_marshal(pointer, DestroyPointer);
    wl_proxy_destroy(pointer);
    wl_proxy_marshal(globals.manager, DestroyManager);
    wl_proxy_destroy(globals.manager);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
