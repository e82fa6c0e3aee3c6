// A pointer for end-to-end tests on wlroots compositors, which have no input devices headless:
// reads one command a line from standard input and sends it as a pointer would.
//   move X Y    the pointer to (X, Y) on an output of WIDTH x HEIGHT (the arguments)
//   press B     button B down (272 is the left button, 273 the right)
//   release B   button B up
// Answers "ready" once the compositor has the pointer, and "ok" after each command.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

zwlr_virtual_pointer_manager_v1* manager = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void globalRemoved(void*, wl_registry*, uint32_t) {}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const auto width = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto height = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {global, globalRemoved};
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "the compositor offers no virtual pointer\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
    wl_display_roundtrip(display);
    std::puts("ready");
    std::fflush(stdout);

    char line[128];
    uint32_t time = 1;
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned a = 0;
        unsigned b = 0;
        if (std::sscanf(line, "move %u %u", &a, &b) == 2)
            zwlr_virtual_pointer_v1_motion_absolute(pointer, time++, a, b, width, height);
        else if (std::sscanf(line, "press %u", &a) == 1)
            zwlr_virtual_pointer_v1_button(pointer, time++, a, WL_POINTER_BUTTON_STATE_PRESSED);
        else if (std::sscanf(line, "release %u", &a) == 1)
            zwlr_virtual_pointer_v1_button(pointer, time++, a, WL_POINTER_BUTTON_STATE_RELEASED);
        else {
            std::fprintf(stderr, "unknown command: %s", line);
            continue;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0)
            return 1;
        std::puts("ok");
        std::fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_disconnect(display);
    return 0;
}
