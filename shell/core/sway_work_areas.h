#pragma once

#include "core/window_system.h"

#include <map>
#include <string>
#include <string_view>

// sway keeps its bars' edges (and those of other panels' layer surfaces) from the workspace it
// shows on each output, and tells a workspace's area to any client of its IPC socket. That is
// the work area on outputs whose compositor tells a layer surface nothing of the bars.

// The area of the workspace shown on each output, by output name, in sway's layout (logical)
// pixels, from sway's answer to GET_WORKSPACES. Outputs without a usable one are left out; an
// answer that is not such a list gives none.
std::map<std::string, Rect> swayWorkAreas(std::string_view workspacesReply);
