#pragma once

#include "core/app_state.h"
#include "core/window_system.h"

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <string_view>

// One single-shot timer per window label, firing on the thread that owns the windows.
// restart() (re)arms the label's timer: a pending expiry of the same label is dropped.
class SettleTimers {
public:
    virtual ~SettleTimers() = default;
    virtual void restart(std::string_view label, std::chrono::milliseconds delay,
                         std::function<void()> onTimeout) = 0;
};

inline constexpr std::chrono::milliseconds kSettleDelay{350};

// Move settling: every move event of a window bumps that window's move counter and
// restarts its timer; when the timer fires and no later move has been counted, the window is
// snapped to a nearby work-area edge and its position saved. Windows settle independently.
class MoveSettler {
public:
    MoveSettler(WindowSystem& windows, AppState& state, SettleTimers& timers);

    // Steps 1 to 3: called by the window-event handler for every move event of every window.
    void onMoved(std::string_view label);

    // Steps 4 to 8, on the main thread: read, snap, log "snap", store and save. Does nothing
    // when the window is gone, a read fails or the window is on no monitor.
    void settle(std::string_view label);

    // A window whose page has not sized it yet is settled only after the page's first fit:
    // snapping and saving measure the card, which the window's size before then does not show.
    void awaitFirstFit(std::string_view label);
    void onFitted(std::string_view label);

private:
    WindowSystem& windows_;
    AppState& state_;
    SettleTimers& timers_;
    std::set<std::string, std::less<>> unsized_;
    std::set<std::string, std::less<>> deferred_;  // unsized windows that moved
};
