#include "platform/native_window.h"

#include "platform/dock_struts.h"
#include "platform/xcb_support.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <map>

namespace native_window {

namespace {

// ICCCM WM_STATE values.
constexpr uint32_t kNormalState = 1;
constexpr uint32_t kIconicState = 3;

// _NET_WM_MOVERESIZE directions and the source "a normal application".
constexpr uint32_t kMoveResizeMove = 8;
constexpr uint32_t kMoveResizeCancel = 11;
constexpr uint32_t kFromApplication = 1;
// _NET_ACTIVE_WINDOW source: a direct request of the user (the hot key, the tray, a launch).
constexpr uint32_t kFromUser = 2;
// _NET_WM_DESKTOP of a window shown on every workspace.
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

struct Extents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// Decorations the window manager draws around the window: none for ours, which are frameless,
// but the outer rectangle is what the rules speak of.
Extents readFrameExtents(xcb_connection_t* connection, xcb_window_t id)
{
    const auto values = xcb::property32(connection, id, xcb::atom(connection, "_NET_FRAME_EXTENTS"));
    if (values.size() != 4)
        return {};
    return {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
            static_cast<int>(values[3])};
}

// The extents as the window manager last said, followed from its property changes.
Extents frameExtents(xcb_connection_t* connection, xcb_window_t id);

std::optional<xcb_query_pointer_reply_t> queryPointer(xcb_connection_t* connection)
{
    const xcb::Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, xcb::root(connection)), nullptr));
    if (!reply)
        return std::nullopt;
    return *reply;
}

void moveWindow(xcb_connection_t* connection, xcb_window_t id, QPoint physical)
{
    const Extents extents = frameExtents(connection, id);
    const int32_t values[] = {physical.x() + extents.left, physical.y() + extents.top};
    xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(connection);
}

std::optional<QPoint> outerTopLeft(xcb_connection_t* connection, xcb_window_t id)
{
    const xcb::Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, xcb::root(connection), 0, 0), nullptr));
    if (!origin)
        return std::nullopt;
    const Extents extents = frameExtents(connection, id);
    return QPoint(origin->dst_x - extents.left, origin->dst_y - extents.top);
}

// A synthetic ConfigureNotify with the window's real root position, the form in which a window
// manager reports a move of the frame (ICCCM 4.1.5); Qt takes its coordinates as they are.
void reportRealPlace(xcb_connection_t* connection, xcb_window_t id)
{
    const auto translateCookie = xcb_translate_coordinates(connection, id, xcb::root(connection), 0, 0);
    const auto geometryCookie = xcb_get_geometry(connection, id);
    const xcb::Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection, translateCookie, nullptr));
    const xcb::Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    if (!origin || !geometry)
        return;
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = id;
    event.window = id;
    event.above_sibling = XCB_WINDOW_NONE;
    event.x = origin->dst_x;
    event.y = origin->dst_y;
    event.width = geometry->width;
    event.height = geometry->height;
    xcb_send_event(connection, 0, id, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

// Watches the frames the window manager puts the program's windows in: a frame that moves
// moves the window inside it without a word to the window, so each move is reported, to Qt and
// to the program's record.
class PlacementFollower final : public QAbstractNativeEventFilter {
public:
    WindowManagerWord word;

    void internAtoms(xcb_connection_t* connection)
    {
        frameExtentsAtom_ = xcb::atom(connection, "_NET_FRAME_EXTENTS");
        stateAtom_ = xcb::atom(connection, "_NET_WM_STATE");
        aboveAtom_ = xcb::atom(connection, "_NET_WM_STATE_ABOVE");
    }

    Extents extentsOf(xcb_connection_t* connection, xcb_window_t id)
    {
        if (const auto known = extents_.find(id); known != extents_.end())
            return known->second;
        const Extents extents = readFrameExtents(connection, id);
        extents_[id] = extents;
        return extents;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        // Our own reports to Qt come back as synthetic events: they are never echoed again.
        const bool fromServer = !(event->response_type & 0x80);
        // Popups (menus) bypass the window manager and are not followed: nothing moves them but
        // Qt, and a compositor that watches them (xfwm4's) would take a report's empty sibling
        // for a restack to the bottom and paint the menu under every window.
        if (type == XCB_REPARENT_NOTIFY) {
            const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (isOurs(reparent->window))
                watchFrame(reparent->parent, reparent->window);
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            // A frame of ours, or one of our windows that the window manager left on the root.
            // Qt drops a configure event that a later one for the same window follows in its
            // queue, and a window manager that leaves a window unframed (mutter) sends a
            // synthetic one after each real move: the real one at the end of a drag is then never
            // seen. So any configure event of such a window, synthetic or not, says it may have moved.
            xcb_window_t ours = XCB_WINDOW_NONE;
            if (const auto framed = frames_.find(configure->window); framed != frames_.end() && fromServer)
                ours = framed->second;
            else if (configure->window == configure->event && !configure->override_redirect && !isFramed(configure->window) &&
                     isOurs(configure->window))
                ours = configure->window;
            if (ours != XCB_WINDOW_NONE)
                afterQt(ours, /*map=*/false, /*echo=*/fromServer);
        } else if (type == XCB_MAP_NOTIFY && fromServer) {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (map->window == map->event && !map->override_redirect && isOurs(map->window))
                afterQt(map->window, /*map=*/true, /*echo=*/true);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (property->atom == frameExtentsAtom_ && frameExtentsAtom_ != XCB_ATOM_NONE && isOurs(property->window))
                followExtents(property->window);
            else if (property->atom == stateAtom_ && stateAtom_ != XCB_ATOM_NONE && isOurs(property->window))
                followState(property->window);
        }
        return false;
    }

private:
    static QWindow* windowOf(xcb_window_t id)
    {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (xcb::windowOf(*window) == id)
                return window;
        return nullptr;
    }

    static bool isOurs(xcb_window_t id) { return windowOf(id) != nullptr; }

    bool isFramed(xcb_window_t id) const
    {
        for (const auto& [frame, window] : frames_)
            if (window == id)
                return true;
        return false;
    }

    // After Qt has handled the event itself: where the window is now, to the record and, for
    // an event of the server's (`echo`), to Qt.
    void afterQt(xcb_window_t id, bool map, bool echo)
    {
        QTimer::singleShot(0, qGuiApp, [this, id, map, echo] {
            xcb_connection_t* connection = xcb::connection();
            QWindow* window = windowOf(id);
            if (!connection || !window)
                return;
            if (map && word.mapped)
                word.mapped(*window);
            if (const auto place = outerTopLeft(connection, id); place && word.reported)
                word.reported(*window, *place);
            if (echo)
                reportRealPlace(connection, id);
        });
    }

    void followExtents(xcb_window_t id)
    {
        xcb_connection_t* connection = xcb::connection();
        const Extents extents = readFrameExtents(connection, id);
        const auto known = extents_.find(id);
        const bool changed = known == extents_.end() || known->second.left != extents.left ||
                             known->second.top != extents.top || known->second.right != extents.right ||
                             known->second.bottom != extents.bottom;
        extents_[id] = extents;
        if (!changed)
            return;
        QTimer::singleShot(0, qGuiApp, [this, id] {
            if (QWindow* window = windowOf(id); window && word.reframed)
                word.reframed(*window);
        });
    }

    // Only while the window is on screen: a withdrawn window's states are the window manager's
    // to drop, and one not mapped yet has the program's own.
    void followState(xcb_window_t id)
    {
        xcb_connection_t* connection = xcb::connection();
        QWindow* window = windowOf(id);
        const auto wmState = xcb::property32(connection, id, xcb::atom(connection, "WM_STATE"));
        if (!window || !window->isVisible() || wmState.empty() || wmState[0] != kNormalState || !word.keptAbove)
            return;
        const bool above = xcb::hasAtom(connection, id, stateAtom_, aboveAtom_);
        QTimer::singleShot(0, qGuiApp, [this, id, above] {
            if (QWindow* current = windowOf(id); current && word.keptAbove)
                word.keptAbove(*current, above);
        });
    }

    // The outermost frame is the one the window manager moves: some (kwin) put the window in a
    // wrapper inside it, which stays where it is in the frame.
    static xcb_window_t outermost(xcb_connection_t* connection, xcb_window_t window)
    {
        const xcb_window_t root = xcb::root(connection);
        for (int depth = 0; depth < 8 && window != root; ++depth) {
            const xcb::Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
            if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE)
                break;
            window = tree->parent;
        }
        return window;
    }

    void watchFrame(xcb_window_t parent, xcb_window_t window)
    {
        xcb_connection_t* connection = xcb::connection();
        std::erase_if(frames_, [window](const auto& entry) { return entry.second == window; });
        if (!connection || parent == xcb::root(connection))
            return;
        const xcb_window_t frame = outermost(connection, parent);
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, frame, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
        frames_[frame] = window;
    }

    std::map<xcb_window_t, xcb_window_t> frames_;  // frame → the program's window inside it
    std::map<xcb_window_t, Extents> extents_;
    xcb_atom_t frameExtentsAtom_ = XCB_ATOM_NONE;
    xcb_atom_t stateAtom_ = XCB_ATOM_NONE;
    xcb_atom_t aboveAtom_ = XCB_ATOM_NONE;
};

PlacementFollower& follower()
{
    static PlacementFollower instance;
    return instance;
}

Extents frameExtents(xcb_connection_t* connection, xcb_window_t id)
{
    return follower().extentsOf(connection, id);
}

}  // namespace

void followWindowManager(WindowManagerWord word)
{
    static bool installed = false;
    xcb_connection_t* connection = xcb::connection();
    if (!connection)
        return;
    follower().word = std::move(word);
    if (!installed) {
        follower().internAtoms(connection);
        qGuiApp->installNativeEventFilter(&follower());
        installed = true;
    }
}

std::optional<QRect> frame(QWindow& window)
{
    xcb_connection_t* connection = xcb::connection();
    const xcb_window_t id = xcb::windowOf(window);
    if (!connection || id == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto translateCookie = xcb_translate_coordinates(connection, id, xcb::root(connection), 0, 0);
    const auto geometryCookie = xcb_get_geometry(connection, id);
    const xcb::Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection, translateCookie, nullptr));
    const xcb::Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    if (!origin || !geometry)
        return std::nullopt;
    const Extents extents = frameExtents(connection, id);
    return QRect(origin->dst_x - extents.left, origin->dst_y - extents.top,
                 geometry->width + extents.left + extents.right, geometry->height + extents.top + extents.bottom);
}

bool moveTo(QWindow& window, QPoint physical)
{
    xcb_connection_t* connection = xcb::connection();
    const xcb_window_t id = xcb::windowOf(window);
    if (!connection || id == XCB_WINDOW_NONE)
        return false;
    moveWindow(connection, id, physical);
    return true;
}

std::optional<QRect> workArea(const QRect& screenBounds)
{
    xcb_connection_t* connection = xcb::connection();
    if (!connection)
        return std::nullopt;
    const xcb_window_t root = xcb::root(connection);
    const auto areas = xcb::property32(connection, root, xcb::atom(connection, "_NET_WORKAREA"));
    const auto current = xcb::property32(connection, root, xcb::atom(connection, "_NET_CURRENT_DESKTOP"));
    const std::size_t desktop = current.empty() ? 0 : current[0];
    // Tiling window managers publish none, and leave the docks' own word.
    if (areas.size() < 4 * (desktop + 1))
        return workAreaFromDocks(screenBounds);
    const uint32_t* area = &areas[4 * desktop];
    const QRect workArea = QRect(static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                                 static_cast<int>(area[3])) &
                           screenBounds;
    if (workArea.isEmpty())
        return std::nullopt;
    return workArea;
}

std::optional<bool> startMoveUnderPointer(QWindow& window)
{
    xcb_connection_t* connection = xcb::connection();
    const xcb_window_t id = xcb::windowOf(window);
    if (!connection || id == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_atom_t moveResize = xcb::atom(connection, "_NET_WM_MOVERESIZE");
    if (!xcb::hasAtom(connection, xcb::root(connection), xcb::atom(connection, "_NET_SUPPORTED"), moveResize))
        return false;
    // The page asks after the press has travelled through the web engine: a quick click may
    // be over already, and a move started then would follow the pointer until the next click.
    const auto pointer = queryPointer(connection);
    if (!pointer || !(pointer->mask & XCB_BUTTON_MASK_1))
        return false;

    // The window manager takes the pointer over, from where it is now on the root window.
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb::sendToWindowManager(connection, id, moveResize,
                             {static_cast<uint32_t>(pointer->root_x), static_cast<uint32_t>(pointer->root_y),
                              kMoveResizeMove, XCB_BUTTON_INDEX_1, kFromApplication});
    // A release in the moment before the window manager's grab is never reported to it.
    const auto after = queryPointer(connection);
    if (after && !(after->mask & XCB_BUTTON_MASK_1))
        xcb::sendToWindowManager(connection, id, moveResize, {0, 0, kMoveResizeCancel, 0, kFromApplication});
    return true;
}

std::optional<bool> isOnScreen(QWindow& window)
{
    xcb_connection_t* connection = xcb::connection();
    const xcb_window_t id = xcb::windowOf(window);
    if (!connection || id == XCB_WINDOW_NONE)
        return std::nullopt;
    if (!window.isVisible())
        return false;
    const auto wmState = xcb::property32(connection, id, xcb::atom(connection, "WM_STATE"));
    if (!wmState.empty() && wmState[0] == kIconicState)
        return false;
    if (xcb::hasAtom(connection, id, xcb::atom(connection, "_NET_WM_STATE"),
                     xcb::atom(connection, "_NET_WM_STATE_HIDDEN")))
        return false;
    const xcb::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!attributes)
        return std::nullopt;
    if (attributes->map_state == XCB_MAP_STATE_VIEWABLE)
        return true;
    // Managed and yet not viewable: the desktop put it away. Not managed yet: the window
    // manager has still to handle the map request of a show.
    return wmState.empty() || wmState[0] != kNormalState;
}

void bringBack(QWindow& window, bool activate)
{
    xcb_connection_t* connection = xcb::connection();
    const xcb_window_t id = xcb::windowOf(window);
    if (!connection || id == XCB_WINDOW_NONE)
        return;
    // Mapping an iconic window asks the window manager to restore it (ICCCM).
    xcb_map_window(connection, id);
    // Only an activation makes the window manager leave "show desktop". Qt defers its own
    // activation of a window that the desktop unmapped until it is mapped again, so it never
    // comes; ask directly, as the user did.
    xcb_flush(connection);
    if (activate)
        native_window::activate(window);
}

void activate(QWindow& window)
{
    xcb_connection_t* connection = xcb::connection();
    const xcb_window_t id = xcb::windowOf(window);
    if (!connection || id == XCB_WINDOW_NONE)
        return;
    xcb::sendToWindowManager(connection, id, xcb::atom(connection, "_NET_ACTIVE_WINDOW"),
                             {kFromUser, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0});
    xcb_flush(connection);
}

void bringToCurrentDesktop(QWindow& window)
{
    xcb_connection_t* connection = xcb::connection();
    const xcb_window_t id = xcb::windowOf(window);
    if (!connection || id == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t desktopAtom = xcb::atom(connection, "_NET_WM_DESKTOP");
    const auto current = xcb::property32(connection, xcb::root(connection), xcb::atom(connection, "_NET_CURRENT_DESKTOP"));
    const auto desktop = xcb::property32(connection, id, desktopAtom);
    if (current.empty() || desktop.empty() || desktop[0] == current[0] || desktop[0] == kAllDesktops)
        return;
    // A window the window manager does not manage at the moment takes the property as it is
    // mapped; a managed one only moves on request (EWMH).
    const uint32_t wanted = current[0];
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktopAtom, XCB_ATOM_CARDINAL, 32, 1, &wanted);
    xcb::sendToWindowManager(connection, id, desktopAtom, {wanted, kFromUser, 0, 0, 0});
}

void restateOwner(QWindow& window)
{
    xcb_connection_t* connection = xcb::connection();
    const xcb_window_t id = xcb::windowOf(window);
    if (!connection || id == XCB_WINDOW_NONE)
        return;
    const auto owner = xcb::property32(connection, id, XCB_ATOM_WM_TRANSIENT_FOR);
    if (owner.size() != 1)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        owner.data());
    xcb_flush(connection);
}

}  // namespace native_window
