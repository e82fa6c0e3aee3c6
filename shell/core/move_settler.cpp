/*
 * Turns each burst of move events into one settle per window: onMoved counts the move and rearms
 * the label's timer, and only the timer of the latest count calls settle, which snaps the window,
 * writes its position to the prefs and saves them. A window still awaiting its first fit has its
 * settle held in deferred_ until onFitted replays it as a new move.
 */
#include "core/move_settler.h"

#include "core/debug_log.h"
#include "core/placement.h"

#include <string>

MoveSettler::MoveSettler(WindowSystem& windows, AppState& state, SettleTimers& timers)
    : windows_(windows), state_(state), timers_(timers)
{
}

void MoveSettler::onMoved(std::string_view label)
{
    const std::uint64_t mine = state_.noteMove(label);
    // The label is copied into the callback because the string_view need not outlive this call.
    timers_.restart(label, kSettleDelay, [this, label = std::string(label), mine] {
        // A later move event of a window sharing this counter will be settled instead.
        if (state_.moveCount(label) != mine)
            return;
        settle(label);
    });
}

void MoveSettler::awaitFirstFit(std::string_view label)
{
    unsized_.emplace(label);
}

void MoveSettler::onFitted(std::string_view label)
{
    const auto unsized = unsized_.find(label);
    if (unsized == unsized_.end())
        return;
    unsized_.erase(unsized);
    // Only a settle skipped while the window was unsized is replayed; the replay goes through
    // onMoved, so it waits the full delay again.
    if (const auto deferred = deferred_.find(label); deferred != deferred_.end()) {
        deferred_.erase(deferred);
        onMoved(label);
    }
}

void MoveSettler::settle(std::string_view label)
{
    if (unsized_.contains(label)) {
        deferred_.emplace(label);
        return;
    }
    // Where the system does not tell a window's place, any place read is a guess: the one
    // saved last stays.
    if (!windows_.exists(label) || !windows_.knowsPlaces())
        return;
    const auto position = windows_.outerPosition(label);
    const auto size = windows_.outerSize(label);
    const auto monitor = windows_.monitorOf(label);
    if (!position || !size || !monitor)
        return;

    const Point settled = snapToEdges(*position, *size, *monitor);
    if (settled != *position)
        windows_.move(label, settled);
    debug_log("snap " + formatPoint(position) + " -> " + std::to_string(settled.x) + "," +
              std::to_string(settled.y) + " (work " + formatRect(monitor->workArea) + ")");

    // The stopwatch window stores into the pocket fields, every other label into px and py.
    const bool pocket = label == kPocketWindow;
    state_.update([&](Prefs& prefs) {
        (pocket ? prefs.pocket_px : prefs.px) = settled.x;
        (pocket ? prefs.pocket_py : prefs.py) = settled.y;
    });
    state_.save();
}
