/*
 * Parses sway's workspace list without exceptions. For each output it keeps the rect of the
 * visible workspace, provided the rect has four integer fields and a positive size. A malformed
 * entry is skipped without discarding the rest of the reply.
 */
#include "core/sway_work_areas.h"

#include <nlohmann/json.hpp>

namespace {

// True only when the key exists and holds an integer, so a float or string coordinate drops the
// workspace instead of making get<int> throw.
bool isInt(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer();
}

}  // namespace

std::map<std::string, Rect> swayWorkAreas(std::string_view workspacesReply)
{
    // With exceptions off, unparsable text yields a discarded value, which then fails is_array and
    // gives an empty map.
    const auto workspaces = nlohmann::json::parse(workspacesReply, nullptr, false);
    std::map<std::string, Rect> areas;
    if (!workspaces.is_array())
        return areas;
    for (const auto& workspace : workspaces) {
        if (!workspace.is_object())
            continue;
        // Hidden workspaces keep the area they had when last shown.
        const auto visible = workspace.find("visible");
        // Comparing with true means a missing or non-boolean "visible" counts as hidden.
        if (visible == workspace.end() || *visible != true)
            continue;
        const auto output = workspace.find("output");
        const auto rect = workspace.find("rect");
        if (output == workspace.end() || !output->is_string() || rect == workspace.end() || !rect->is_object() ||
            !isInt(*rect, "x") || !isInt(*rect, "y") || !isInt(*rect, "width") || !isInt(*rect, "height"))
            continue;
        const Rect area{(*rect)["x"].get<int>(), (*rect)["y"].get<int>(), (*rect)["width"].get<int>(),
                        (*rect)["height"].get<int>()};
        // A zero-size rect is dropped; insert_or_assign lets a later visible workspace on the same
        // output replace an earlier one.
        if (area.width > 0 && area.height > 0)
            areas.insert_or_assign(output->get<std::string>(), area);
    }
    return areas;
}
