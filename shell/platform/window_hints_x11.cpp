#include "platform/window_hints.h"

#include "platform/xcb_support.h"

#include <QWindow>
#include <vector>

void keepOffTaskbar(QWindow& window)
{
    xcb_connection_t* connection = xcb::connection();
    if (!connection)
        return;
    const xcb_window_t id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = xcb::atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip[] = {xcb::atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                               xcb::atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || skip[0] == XCB_ATOM_NONE || skip[1] == XCB_ATOM_NONE)
        return;

    // Before mapping: the property itself, which Qt merges with its own states when it maps.
    for (const xcb_atom_t wanted : skip)
        if (!xcb::hasAtom(connection, id, state, wanted))
            xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &wanted);

    // Once mapped: the window manager only listens to a request (EWMH).
    xcb::sendToWindowManager(connection, id, state, {1 /* _NET_WM_STATE_ADD */, skip[0], skip[1], 1, 0});
}

void keepAbove(QWindow& window, bool on)
{
    xcb_connection_t* connection = xcb::connection();
    if (!connection)
        return;
    const xcb_window_t id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = xcb::atom(connection, "_NET_WM_STATE");
    const xcb_atom_t above = xcb::atom(connection, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || above == XCB_ATOM_NONE)
        return;

    // The property, which the window manager reads when it maps the window.
    std::vector<uint32_t> atoms = xcb::property32(connection, id, state);
    std::erase(atoms, above);
    if (on)
        atoms.push_back(above);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());

    // Once mapped: the window manager only listens to a request (EWMH).
    xcb::sendToWindowManager(connection, id, state, {on ? 1u : 0u /* _NET_WM_STATE_ADD or _REMOVE */, above, 0, 1, 0});
}

void dropUtilityType(QWindow& window)
{
    xcb_connection_t* connection = xcb::connection();
    if (!connection)
        return;
    const xcb_window_t id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t type = xcb::atom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t utility = xcb::atom(connection, "_NET_WM_WINDOW_TYPE_UTILITY");
    if (type == XCB_ATOM_NONE || utility == XCB_ATOM_NONE)
        return;
    // The toolkit lists the types it means, most specific first, and ends with the normal one.
    std::vector<uint32_t> types = xcb::property32(connection, id, type);
    if (std::erase(types, utility) == 0)
        return;
    if (types.empty())
        types.push_back(xcb::atom(connection, "_NET_WM_WINDOW_TYPE_NORMAL"));
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(types.size()), types.data());
}

void limitWindowActions(QWindow& window)
{
    xcb_connection_t* connection = xcb::connection();
    if (!connection)
        return;
    // _NET_WM_ALLOWED_ACTIONS belongs to the window manager; the Motif hints are how a client
    // asks for fewer functions, and the toolkit leaves a frameless window with all of them.
    enum : uint32_t { kFunctions = 1u << 0, kDecorations = 1u << 1, kMove = 1u << 2, kClose = 1u << 5 };
    const uint32_t hints[5] = {kFunctions | kDecorations, kMove | kClose, 0, 0, 0};
    const xcb_atom_t motif = xcb::atom(connection, "_MOTIF_WM_HINTS");
    if (motif == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), motif,
                        motif, 32, 5, hints);
    xcb_flush(connection);
}
