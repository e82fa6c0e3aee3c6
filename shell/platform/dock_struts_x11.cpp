/*
 * Finds one monitor's work area on X11 from the struts that docks publish. Each viewable child of
 * the root window, and each of that child's own children, is read for its partial and whole strut
 * properties. dockStrutFrom turns those properties into a strut, and workAreaLeftBy cuts the
 * struts from the monitor's bounds against the whole root size. A failed tree or attribute query
 * counts as no children or as not viewable.
 */
#include "platform/dock_struts.h"

#include "platform/xcb_support.h"

namespace {

std::vector<xcb_window_t> childrenOf(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

bool viewable(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

std::optional<QRect> workAreaFromDocks(const QRect& screenBounds)
{
    xcb_connection_t* connection = xcb::connection();
    if (!connection)
        return std::nullopt;
    const xcb_window_t root = xcb::root(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // Struts count from the root window's edges, so the whole root size goes with them.
    const Size rootSize{screen->width_in_pixels, screen->height_in_pixels};
    const xcb_atom_t partialAtom = xcb::atom(connection, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t wholeAtom = xcb::atom(connection, "_NET_WM_STRUT");
    std::vector<DockStrut> struts;
    // Docks sit on the root or, where the window manager frames them, one level below.
    for (const xcb_window_t top : childrenOf(connection, root)) {
        // Unmapped docks reserve nothing, and their children are skipped with them.
        if (!viewable(connection, top))
            continue;
        std::vector<xcb_window_t> candidates{top};
        for (const xcb_window_t child : childrenOf(connection, top))
            candidates.push_back(child);
        for (const xcb_window_t window : candidates)
            if (const auto strut = dockStrutFrom(xcb::property32(connection, window, partialAtom),
                                                 xcb::property32(connection, window, wholeAtom), rootSize))
                struts.push_back(*strut);
    }
    const Rect area = workAreaLeftBy({screenBounds.x(), screenBounds.y(), screenBounds.width(), screenBounds.height()},
                                     rootSize, struts);
    // If the docks cover the whole monitor, no area is left, so nothing is reported.
    if (area.width <= 0 || area.height <= 0)
        return std::nullopt;
    return QRect(area.x, area.y, area.width, area.height);
}
