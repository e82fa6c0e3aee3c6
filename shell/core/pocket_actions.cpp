/*
 * Implements the stopwatch's named actions as pure edits to a Pocket at a given wall-clock
 * millisecond, along with the saturating arithmetic they share. Elapsed time is base plus (now
 * minus since) while running, so pausing folds the current run into base. applyPocketAction
 * dispatches on the action name and returns nothing or a refusal text. pocketWindowEffect then
 * derives window visibility from the action and the resulting record.
 */
#include "core/pocket_actions.h"

#include <limits>

std::uint64_t addSaturating(std::uint64_t a, std::uint64_t b)
{
    // Example: with a = max - 5, room is 5. Then b = 6 returns max, and b = 5 returns exactly max
    // through a + b.
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - a;
    return b > room ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t subtractSaturating(std::uint64_t a, std::uint64_t b)
{
    return b > a ? 0 : a - b;
}

std::uint64_t elapsedAt(const Pocket& pocket, std::uint64_t now)
{
    // Example: base 1000, since 5000, now 7500 while running gives 1000 + 2500 = 3500. With now at
    // 4000, the difference saturates to 0 and the result stays 1000.
    return pocket.running ? addSaturating(pocket.base, subtractSaturating(now, pocket.since)) : pocket.base;
}

namespace {

void bankElapsed(Pocket& pocket, std::uint64_t now)
{
    // base is computed before running is cleared because elapsedAt reads running. Swapped, the old
    // base would be kept and the run lost.
    pocket.base = elapsedAt(pocket, now);
    pocket.running = false;
}

std::optional<std::string_view> recordLap(Pocket& pocket, std::uint64_t now)
{
    // Refusals return before any field changes.
    if (!pocket.enabled || !pocket.running)
        return pocket_messages::kUnavailable;
    // A hand-edited file may hold more than the cap; it still counts as full.
    if (pocket.laps.size() >= kMaxLaps)
        return pocket_messages::kLapLimit;
    const std::uint64_t total = elapsedAt(pocket, now);
    // Laps are newest first, so front() is the previous lap. Example: a previous total of 3000 and
    // a new total of 4200 give split 1200. The first lap's split equals its total.
    const std::uint64_t split = pocket.laps.empty() ? total : subtractSaturating(total, pocket.laps.front().total);
    pocket.laps.insert(pocket.laps.begin(), Lap{total, split});
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> applyPocketAction(Pocket& pocket, std::string_view action,
                                                  const std::optional<std::string>& value, std::uint64_t now)
{
    if (action == "get")
        return std::nullopt;
    if (action == "toggle") {
        if (!pocket.enabled)
            return pocket_messages::kUnavailable;
        if (pocket.running) {
            bankElapsed(pocket, now);
        } else {
            // Starting sets since to now but keeps base, so a resumed run adds to the banked time.
            pocket.since = now;
            pocket.running = true;
        }
        return std::nullopt;
    }
    if (action == "reset") {
        // Refused while running so a live run is never zeroed. Reset keeps enabled, mode and
        // theme.
        if (pocket.running)
            return pocket_messages::kUnavailable;
        pocket.base = 0;
        pocket.since = 0;
        pocket.laps.clear();
        return std::nullopt;
    }
    if (action == "lap")
        return recordLap(pocket, now);
    if (action == "add") {
        // Adding also forces the mode back to docked, even if the record was detached.
        pocket.enabled = true;
        pocket.mode = PocketMode::Docked;
        return std::nullopt;
    }
    if (action == "remove") {
        // A live run is banked first, so the time measured so far survives removal and the
        // stopwatch ends up stopped.
        if (pocket.running)
            bankElapsed(pocket, now);
        pocket.enabled = false;
        return std::nullopt;
    }
    if (action == "mode") {
        // An optional<string> compares unequal to a literal when empty, so a missing value is
        // refused like an unknown one.
        if (value == "docked")
            pocket.mode = PocketMode::Docked;
        else if (value == "detached")
            pocket.mode = PocketMode::Detached;
        else
            return pocket_messages::kInvalidMode;
        return std::nullopt;
    }
    if (action == "theme") {
        if (value == "forest")
            pocket.theme = PocketTheme::Forest;
        else if (value == "paper")
            pocket.theme = PocketTheme::Paper;
        else
            return pocket_messages::kInvalidTheme;
        return std::nullopt;
    }
    return pocket_messages::kUnavailable;
}

PocketWindowEffect pocketWindowEffect(std::string_view action, const Pocket& pocket)
{
    using Visibility = PocketWindowEffect::Visibility;
    PocketWindowEffect effect;
    // Only an enabled, detached stopwatch keeps its window. It is shown for "toggle" or "mode" and
    // left as is otherwise. Every other state hides it.
    if (pocket.enabled && pocket.mode == PocketMode::Detached)
        effect.pocketWindow = action == "toggle" || action == "mode" ? Visibility::Show : Visibility::Keep;
    else
        effect.pocketWindow = Visibility::Hide;
    // The widget is shown only when a "mode" action leaves the stopwatch docked.
    effect.showWidget = action == "mode" && pocket.mode == PocketMode::Docked;
    return effect;
}
