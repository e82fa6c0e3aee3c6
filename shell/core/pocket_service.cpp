/*
 * Runs a stopwatch action on the store, then broadcasts the JSON and applies the window effect,
 * but only when a record was committed.
 */
#include "core/pocket_service.h"

#include <exception>

PocketService::PocketService(PocketStore& store, WidgetOperations& widget, Broadcast broadcast)
    : store_(store)
    , widget_(widget)
    , broadcast_(std::move(broadcast))
{
}

CommandResult PocketService::act(const std::string& action, const std::optional<std::string>& value)
{
    PocketActionOutcome outcome;
    // A thrown store failure becomes the state-unavailable message, and no broadcast or window
    // step follows.
    try {
        outcome = store_.act(action, value);
    } catch (const std::exception&) {
        // The store is broken from now on and says so to every later action.
        return CommandResult::failure(std::string(pocket_messages::kStateUnavailable));
    }
    if (outcome.committed) {
        broadcast_(*outcome.committed, resultJson(outcome.result));
        widget_.applyPocketEffect(pocketWindowEffect(action, *outcome.committed));
    }
    return outcome.result;
}
