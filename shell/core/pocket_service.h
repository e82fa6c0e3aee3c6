#pragma once

#include "core/command_table.h"
#include "core/pocket_store.h"
#include "core/widget_operations.h"

#include <functional>

// The stopwatch as the pages and the tray reach it: runs an action on the store, then, with
// the store's lock released, announces the new record to every page (the same JSON text as the
// answer) and applies the window rule.
class PocketService {
public:
    using Broadcast = std::function<void(const Pocket& pocket, const std::string& recordJson)>;

    PocketService(PocketStore& store, WidgetOperations& widget, Broadcast broadcast);

    CommandResult act(const std::string& action, const std::optional<std::string>& value);
    bool detached() const { return store_.detached(); }

private:
    PocketStore& store_;
    WidgetOperations& widget_;
    Broadcast broadcast_;
};
