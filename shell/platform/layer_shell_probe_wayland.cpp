#include "platform/layer_shell.h"

#include <wayland-client.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Long enough for a busy compositor to list its globals; a hung one must not hold up the start.
constexpr std::chrono::milliseconds kAnswerTime{1000};

struct Answer {
    bool layerShell = false;
    bool done = false;
};

// Reads and dispatches the display's events until `answer` is done, the time is up or the
// connection fails.
void waitForAnswer(wl_display* display, const Answer& answer)
{
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    while (!answer.done) {
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                return;
        if (answer.done) {
            wl_display_cancel_read(display);
            return;
        }
        wl_display_flush(display);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{wl_display_get_fd(display), POLLIN, 0};
        const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (polled <= 0) {
            wl_display_cancel_read(display);
            if (polled < 0 && errno == EINTR)
                continue;
            return;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return;
    }
}

}  // namespace

bool compositorOffersLayerShell()
{
    // A connection handed over by the compositor serves once: it is left to Qt.
    if (std::getenv("WAYLAND_SOCKET"))
        return false;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    Answer answer;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener globals = {
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
                static_cast<Answer*>(data)->layerShell = true;
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(registry, &globals, &answer);
    // The compositor lists its globals before it answers a sync asked after the registry.
    wl_callback* sync = wl_display_sync(display);
    static const wl_callback_listener synced = {
        [](void* data, wl_callback*, uint32_t) { static_cast<Answer*>(data)->done = true; },
    };
    wl_callback_add_listener(sync, &synced, &answer);
    waitForAnswer(display, answer);
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answer.done && answer.layerShell;
}
