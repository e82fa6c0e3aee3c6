/*
 * Keeps a static list of followed widgets and writes each one's X11 outline over XCB. The outline
 * has three parts: _GTK_FRAME_EXTENTS, an input shape of the rounded card, and a bounding shape
 * that depends on whether the screen-0 compositor selection has an owner. apply recomputes
 * everything from the widget's current size and device pixel ratio. SizeWatch reruns it on resize,
 * show and native-id changes, CompositorWatch on owner changes, and setRadius when the radius
 * differs. Entries for destroyed widgets are pruned in applyAll.
 */
#include "platform/card_outline.h"

#include "platform/xcb_support.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

namespace card_outline {

namespace {

// QPointer reads null once the widget is destroyed; radius is a double because setRadius passes
// zoomed values.
struct Followed {
    QPointer<QWidget> window;
    int margin;
    double radius;
};

std::vector<Followed>& followed()
{
    static std::vector<Followed> windows;
    return windows;
}

xcb_atom_t compositorSelection(xcb_connection_t* connection)
{
    // The program's windows live on the connection's first screen (xcb::root).
    return xcb::atom(connection, "_NET_WM_CM_S0");
}

bool compositing(xcb_connection_t* connection)
{
    // A failed reply or an owner of XCB_WINDOW_NONE counts as not compositing.
    const xcb::Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, compositorSelection(connection)), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// The card's rounded rectangle as rows of rectangles, top to bottom (YX-banded).
std::vector<xcb_rectangle_t> roundedCard(int x, int y, int width, int height, double radius)
{
    std::vector<xcb_rectangle_t> rows;
    if (width <= 0 || height <= 0)
        return rows;
    // Clamped to half of each side so the corners cannot overrun; a 40x10 card with radius 8 uses
    // 5.
    radius = std::min({radius, width / 2.0, height / 2.0});
    const auto inset = [radius](int row) {
        // How far a row near a corner starts inside the card, measured at the row's middle.
        const double dy = radius - (row + 0.5);
        // Radius 8: row 0 has dy 7.5 and sqrt(7.75)≈2.78, giving inset 5; row 7 has dy 0.5, giving
        // inset 0.
        return dy <= 0 ? 0 : static_cast<int>(std::lround(radius - std::sqrt(std::max(0.0, radius * radius - dy * dy))));
    };
    const int corner = static_cast<int>(std::ceil(radius));
    // Stopping at height/2 keeps top and bottom corner rows apart on short cards.
    for (int row = 0; row < corner && row < height / 2; ++row) {
        const int in = inset(row);
        const auto w = static_cast<uint16_t>(std::max(0, width - 2 * in));
        rows.push_back({static_cast<int16_t>(x + in), static_cast<int16_t>(y + row), w, 1});
    }
    // rows.size() is used because the loop may stop early; height 5 with radius 2.5 gives 2 top
    // rows and a middle of 1.
    const int middle = height - 2 * static_cast<int>(rows.size());
    if (middle > 0)
        rows.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y + rows.size()), static_cast<uint16_t>(width),
                        static_cast<uint16_t>(middle)});
    // Walking rows downward yields ascending y, as YX-banded order requires.
    for (int row = corner - 1; row >= 0; --row) {
        if (row >= height / 2)
            continue;
        const int in = inset(row);
        rows.push_back({static_cast<int16_t>(x + in), static_cast<int16_t>(y + height - 1 - row),
                        static_cast<uint16_t>(std::max(0, width - 2 * in)), 1});
    }
    return rows;
}

void apply(const Followed& entry)
{
    QWidget* widget = entry.window;
    xcb_connection_t* connection = xcb::connection();
    if (!widget || !connection || !widget->windowHandle() || !widget->windowHandle()->handle())
        return;
    const auto id = static_cast<xcb_window_t>(widget->winId());
    const qreal ratio = widget->devicePixelRatioF();
    // Physical pixels; at ratio 1.5, a margin of 20 becomes 30.
    const int margin = static_cast<int>(entry.margin * ratio);
    const int width = static_cast<int>(std::lround(widget->width() * ratio));
    const int height = static_cast<int>(std::lround(widget->height() * ratio));

    // GTK's client-side decorations say so for their own shadows; xfwm4, mutter and kwin honour it.
    // Only a change is written: kwin takes each write as new decorations and places the window anew.
    const std::vector<uint32_t> extents(4, static_cast<uint32_t>(margin));
    const xcb_atom_t frameExtents = xcb::atom(connection, "_GTK_FRAME_EXTENTS");
    if (xcb::property32(connection, id, frameExtents) != extents)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, frameExtents, XCB_ATOM_CARDINAL, 32, 4, extents.data());

    // Window-local coordinates, inset by the margin on every side.
    const auto card = roundedCard(margin, margin, width - 2 * margin, height - 2 * margin, entry.radius * ratio);
    // An empty card leaves the input shape as it was.
    if (!card.empty())
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_YX_BANDED, id, 0, 0,
                             static_cast<uint32_t>(card.size()), card.data());
    // With a compositor, the bounding shape is cleared so the transparent margin can draw the
    // shadow; without one, the window is cut to the card.
    if (compositing(connection) || card.empty())
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0, XCB_PIXMAP_NONE);
    else
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, id, 0, 0,
                             static_cast<uint32_t>(card.size()), card.data());
    // Flushed so the requests leave at once rather than with later traffic.
    xcb_flush(connection);
}

void applyAll()
{
    // Dead entries are dropped before applying, so apply rarely sees a null widget.
    std::erase_if(followed(), [](const Followed& entry) { return !entry.window; });
    for (const Followed& entry : followed())
        apply(entry);
}

// Each window's size, once it has a native window to cut.
class SizeWatch final : public QObject {
public:
    SizeWatch(QWidget& window)
        : QObject(&window)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A new native window carries no shape yet, hence WinIdChange; returning false lets the
        // widget still receive the event.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            for (const Followed& entry : followed())
                if (entry.window == watched)
                    apply(entry);
        return false;
    }
};

// A compositing manager that starts or stops changes the owner of its selection.
class CompositorWatch final : public QAbstractNativeEventFilter {
public:
    explicit CompositorWatch(xcb_connection_t* connection)
    {
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
        // Without XFixes or a version reply, notifyType_ stays -1 and the filter ignores every
        // event.
        if (!xfixes || !xfixes->present)
            return;
        const xcb::Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
        if (!version)
            return;
        // Extension events are numbered from the extension's first_event.
        notifyType_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        xcb_xfixes_select_selection_input(connection, xcb::root(connection), compositorSelection(connection),
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(connection);
        selection_ = compositorSelection(connection);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || notifyType_ < 0)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The mask strips the sent-event bit from the type.
        if ((event->response_type & 0x7f) != notifyType_)
            return false;
        // The compositing state decides every window's bounding shape, so all entries are
        // reapplied.
        if (reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event)->selection == selection_)
            applyAll();
        return false;
    }

private:
    int notifyType_ = -1;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
};

}  // namespace

void follow(QWidget& window, int margin, int radius)
{
    xcb_connection_t* connection = xcb::connection();
    if (!connection)
        return;
    // Function-local statics: one watch per process, installed once through the comma expression.
    static CompositorWatch watch(connection);
    static const bool watching = (qGuiApp->installNativeEventFilter(&watch), true);
    (void)watching;
    // Following a window twice adds a second entry and a second SizeWatch.
    followed().push_back({&window, margin, static_cast<double>(radius)});
    // Parented to the window, SizeWatch is deleted along with it.
    window.installEventFilter(new SizeWatch(window));
    // Without a native window yet, apply returns early, and SizeWatch applies it later on Show or
    // WinIdChange.
    apply(followed().back());
}

void setRadius(QWidget& window, double radius)
{
    for (Followed& entry : followed())
        if (entry.window == &window && entry.radius != radius) {
            entry.radius = radius;
            apply(entry);
        }
}

}  // namespace card_outline
