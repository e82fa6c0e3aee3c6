#include "platform/window_manager.h"

#include "platform/xcb_support.h"

#include <string>

namespace window_manager {

namespace {

// The name the window manager gives itself on its check window; empty when there is none.
std::string name(xcb_connection_t* connection)
{
    const auto check = xcb::property32(connection, xcb::root(connection),
                                       xcb::atom(connection, "_NET_SUPPORTING_WM_CHECK"));
    if (check.size() != 1)
        return {};
    const auto cookie = xcb_get_property(connection, 0, check.front(), xcb::atom(connection, "_NET_WM_NAME"),
                                         XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    const xcb::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

}  // namespace

bool knowsPlaces()
{
    xcb_connection_t* connection = xcb::connection();
    if (!connection)
        return true;
    // Their X11 bridges, seen here: wlroots' (sway, river) ignores a window's place requests and
    // keeps it where the compositor put it; Weston's reports places that are not where it
    // shows the window.
    const std::string wm = name(connection);
    return wm != "wlroots wm" && wm != "Weston WM";
}

bool hidesInactiveUtilities()
{
    xcb_connection_t* connection = xcb::connection();
    return connection && name(connection) == "KWin";
}

}  // namespace window_manager
