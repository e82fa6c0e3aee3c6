#include "platform/layer_shell.h"

#include "core/app_identity.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace {

QPlatformNativeInterface* native()
{
    return QGuiApplication::platformNativeInterface();
}

wl_surface* surfaceOf(QWindow& window)
{
    return static_cast<wl_surface*>(native()->nativeResourceForWindow("surface", &window));
}

template <typename Proxy>
void useQueue(Proxy* proxy, wl_event_queue* queue)
{
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(proxy), queue);
}

// A proxy that makes its new objects on `queue`, so that their first events can be waited for
// without dispatching Qt's own queue.
template <typename Proxy>
struct QueueWrapper {
    QueueWrapper(Proxy* proxy, wl_event_queue* queue)
        : wrapper(static_cast<Proxy*>(wl_proxy_create_wrapper(proxy)))
    {
        useQueue(wrapper, queue);
    }
    ~QueueWrapper() { wl_proxy_wrapper_destroy(wrapper); }
    QueueWrapper(const QueueWrapper&) = delete;
    QueueWrapper& operator=(const QueueWrapper&) = delete;
    Proxy* wrapper;
};

bool isPopup(const QWindow& window)
{
    return window.type() == Qt::Popup || window.type() == Qt::ToolTip;
}

class WaylandLayerShell final : public QObject, public LayerShell {
public:
    WaylandLayerShell(wl_display* display, wl_event_queue* queue, zwlr_layer_shell_v1* shell, xdg_wm_base* wmBase)
        : display_(display), queue_(queue), shell_(shell), wmBase_(wmBase)
    {
        static const xdg_wm_base_listener pong = {[](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }};
        if (wmBase_)
            xdg_wm_base_add_listener(wmBase_, &pong, nullptr);
        // Popups have no shell role of their own either: they become children of a layer surface.
        qApp->installEventFilter(this);
    }

    ~WaylandLayerShell() override
    {
        qApp->removeEventFilter(this);
        for (auto& [window, popup] : popups_)
            dropPopup(popup);
        for (auto& [window, layer] : layers_)
            dropRole(layer);
        if (wmBase_)
            xdg_wm_base_destroy(wmBase_);
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(shell_)) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(shell_);
        wl_event_queue_destroy(queue_);
    }

    void adopt(QWidget& window) override
    {
        window.setWindowFlag(Qt::BypassWindowManagerHint, true);
        window.winId();
        QWindow* handle = window.windowHandle();
        if (!handle)
            return;
        layers_[handle].window = handle;
        dropRoleOnHide(*handle, [this, handle] { dropRole(layers_[handle]); });
    }

    void place(QWidget& window, const LayerAnchor& anchor, QScreen* screen) override
    {
        Layer* layer = layerOf(window);
        if (!layer)
            return;
        layer->anchor = anchor;
        const bool otherOutput = layer->role && layer->screen != screen;
        layer->screen = screen;
        if (otherOutput) {
            // A layer surface stays on the output it was made for: a new surface for the new one.
            window.hide();
            window.show();
        } else if (layer->role) {
            applyPlace(*layer);
            wl_surface_commit(layer->surface);
        }
    }

    QScreen* shownOn(QWidget& window) override
    {
        Layer* layer = layerOf(window);
        return layer && layer->role ? layer->screen.data() : nullptr;
    }

    void resize(QWidget& window, QSize logical) override
    {
        Layer* layer = layerOf(window);
        if (!layer)
            return;
        layer->size = logical;
        if (layer->role) {
            zwlr_layer_surface_v1_set_size(layer->role, static_cast<uint32_t>(logical.width()),
                                           static_cast<uint32_t>(logical.height()));
            wl_surface_commit(layer->surface);
        }
    }

    void setAbove(QWidget& window, bool above) override
    {
        Layer* layer = layerOf(window);
        if (!layer)
            return;
        layer->above = above;
        if (layer->role && zwlr_layer_surface_v1_get_version(layer->role) >= ZWLR_LAYER_SURFACE_V1_SET_LAYER_SINCE_VERSION) {
            zwlr_layer_surface_v1_set_layer(layer->role, layerNumber(*layer));
            wl_surface_commit(layer->surface);
        }
    }

    bool startMove(QWidget& window, std::function<void(QPoint)> moveBy, std::function<void()> ended) override
    {
        Layer* layer = layerOf(window);
        if (!layer || !layer->pressedAt)
            return false;
        layer->moveBy = std::move(moveBy);
        layer->moveEnded = std::move(ended);
        return true;
    }

    bool moving(QWidget& window) override
    {
        Layer* layer = layerOf(window);
        return layer && layer->moveBy;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window)
            return false;
        if (const auto found = layers_.find(window); found != layers_.end())
            return layerEvent(found->second, event);
        if (isPopup(*window))
            popupEvent(*window, event);
        return false;
    }

private:
    struct Layer {
        QPointer<QWindow> window;
        wl_surface* surface = nullptr;  // Qt's, while the window is shown
        zwlr_layer_surface_v1* role = nullptr;
        bool configured = false;
        LayerAnchor anchor;
        QSize size;
        bool above = false;
        QPointer<QScreen> screen;
        std::optional<QPointF> pressedAt;  // where the primary button went down, while held
        std::function<void(QPoint)> moveBy;  // during the user's move
        std::function<void()> moveEnded;
    };

    struct Popup {
        QPointer<QWindow> window;
        wl_surface* surface = nullptr;
        xdg_surface* shellSurface = nullptr;
        xdg_popup* popup = nullptr;
        zwlr_layer_surface_v1* standalone = nullptr;  // instead, with no card to open from
        bool configured = false;
    };

    Layer* layerOf(QWidget& window)
    {
        QWindow* handle = window.windowHandle();
        const auto found = handle ? layers_.find(handle) : layers_.end();
        return found == layers_.end() ? nullptr : &found->second;
    }

    uint32_t layerNumber(const Layer& layer) const
    {
        return layer.above ? ZWLR_LAYER_SHELL_V1_LAYER_TOP : ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM;
    }

    bool layerEvent(Layer& layer, QEvent* event)
    {
        switch (event->type()) {
        case QEvent::Expose:
            // Qt made a new surface (at the first show and after every hide) and has not drawn
            // into it yet: the role first, and the compositor's first word, then Qt's buffer.
            if (layer.window->isExposed())
                if (wl_surface* surface = surfaceOf(*layer.window); surface && surface != layer.surface)
                    giveRole(layer, surface);
            return false;
        case QEvent::PlatformSurface:
            if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
                dropRole(layer);
            return false;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                layer.pressedAt = mouse->position();
            lastPressed_ = layer.window;
            return false;
        }
        case QEvent::MouseMove:
            if (layer.moveBy && layer.pressedAt) {
                // While a button is held, wlroots gives the pointer's place relative to where
                // the surface was at the press, wherever it has moved since.
                layer.moveBy((static_cast<QMouseEvent*>(event)->position() - *layer.pressedAt).toPoint());
                return true;  // the page does not see the pointer while the window moves
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                layer.pressedAt.reset();
                layer.moveBy = nullptr;
                if (const auto ended = std::exchange(layer.moveEnded, nullptr))
                    ended();
            }
            return false;
        default:
            return false;
        }
    }

    void giveRole(Layer& layer, wl_surface* surface)
    {
        dropRole(layer);
        layer.surface = surface;
        auto* output = layer.screen ? static_cast<wl_output*>(native()->nativeResourceForScreen("output", layer.screen))
                                    : nullptr;
        const QueueWrapper shell(shell_, queue_);
        layer.role = zwlr_layer_shell_v1_get_layer_surface(shell.wrapper, surface, output, layerNumber(layer),
                                                           app::kBundleId.data());
        static const zwlr_layer_surface_v1_listener listener = {
            [](void* data, zwlr_layer_surface_v1* role, uint32_t serial, uint32_t, uint32_t) {
                zwlr_layer_surface_v1_ack_configure(role, serial);
                static_cast<Layer*>(data)->configured = true;
            },
            [](void*, zwlr_layer_surface_v1*) {},  // output gone: the window stays shown where the compositor leaves it
        };
        zwlr_layer_surface_v1_add_listener(layer.role, &listener, &layer);
        const QSize size = layer.size.isEmpty() ? layer.window->size() : layer.size;
        zwlr_layer_surface_v1_set_size(layer.role, static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height()));
        // Margins count from the output's edges, not from what panels leave of it.
        zwlr_layer_surface_v1_set_exclusive_zone(layer.role, -1);
        // The keyboard only when the user clicks the card: never taken from other programs.
        if (zwlr_layer_surface_v1_get_version(layer.role) >= 4)
            zwlr_layer_surface_v1_set_keyboard_interactivity(layer.role, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND);
        applyPlace(layer);
        wl_surface_commit(surface);
        layer.configured = false;
        while (!layer.configured && wl_display_roundtrip_queue(display_, queue_) >= 0) {
        }
        useQueue(layer.role, nullptr);
    }

    void applyPlace(Layer& layer)
    {
        const LayerAnchor& a = layer.anchor;
        zwlr_layer_surface_v1_set_anchor(layer.role, (a.top ? ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP : ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM) |
                                                         (a.left ? ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT : ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT));
        zwlr_layer_surface_v1_set_margin(layer.role, a.marginTop, a.marginRight, a.marginBottom, a.marginLeft);
    }

    void dropRole(Layer& layer)
    {
        // Its popups go first: a popup outliving its parent is the compositor's error to raise.
        for (auto& [window, popup] : popups_)
            if (const auto parent = parents_.find(window); parent != parents_.end() && parent->second == layer.window)
                dropPopup(popup);
        if (layer.role)
            zwlr_layer_surface_v1_destroy(layer.role);
        layer.role = nullptr;
        layer.surface = nullptr;
        layer.pressedAt.reset();
        layer.moveBy = nullptr;
        layer.moveEnded = nullptr;
    }

    // Qt destroys a hidden window's surface before it sends the hide event: the role goes
    // first, when the window stops being visible. The other order, a popup's surface gone
    // before its role and then its layer surface hidden, has crashed sway 1.7 at the next
    // pointer event.
    void dropRoleOnHide(QWindow& window, std::function<void()> drop)
    {
        if (watched_.contains(&window))
            return;
        watched_.insert(&window);
        connect(&window, &QWindow::visibleChanged, this, [drop = std::move(drop)](bool visible) {
            if (!visible)
                drop();
        });
        connect(&window, &QObject::destroyed, this, [this, key = &window] { watched_.erase(key); });
    }

    // The layer surface a popup belongs to: its transient parent's, else the one last clicked,
    // else the first shown.
    Layer* parentFor(QWindow& popup)
    {
        for (QWindow* candidate : {popup.transientParent(), lastPressed_.data()})
            if (candidate)
                if (const auto found = layers_.find(candidate); found != layers_.end() && found->second.role)
                    return &found->second;
        for (auto& [window, layer] : layers_)
            if (layer.role)
                return &layer;
        return nullptr;
    }

    void popupEvent(QWindow& window, QEvent* event)
    {
        if (event->type() == QEvent::PlatformSurface) {
            if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
                window.setFlag(Qt::BypassWindowManagerHint, true);
                dropRoleOnHide(window, [this, key = &window] {
                    if (const auto found = popups_.find(key); found != popups_.end())
                        dropPopup(found->second);
                });
            } else if (const auto found = popups_.find(&window); found != popups_.end()) {
                dropPopup(found->second);
                popups_.erase(found);
                parents_.erase(&window);
            }
            return;
        }
        if (event->type() != QEvent::Expose || !window.isExposed())
            return;
        wl_surface* surface = surfaceOf(window);
        Popup& popup = popups_[&window];
        if (!surface || surface == popup.surface)
            return;
        dropPopup(popup);
        popup.window = &window;
        popup.surface = surface;
        Layer* parent = parentFor(window);
        if (!parent) {
            giveStandaloneRole(popup);
            return;
        }
        if (!wmBase_)
            return;
        parents_[&window] = parent->window;

        const QueueWrapper wmBase(wmBase_, queue_);
        popup.shellSurface = xdg_wm_base_get_xdg_surface(wmBase.wrapper, surface);
        static const xdg_surface_listener surfaceListener = {[](void* data, xdg_surface* shellSurface, uint32_t serial) {
            xdg_surface_ack_configure(shellSurface, serial);
            static_cast<Popup*>(data)->configured = true;
        }};
        xdg_surface_add_listener(popup.shellSurface, &surfaceListener, &popup);

        const QPoint offset = window.geometry().topLeft() - parent->window->geometry().topLeft();
        xdg_positioner* positioner = xdg_wm_base_create_positioner(wmBase_);
        xdg_positioner_set_size(positioner, std::max(1, window.width()), std::max(1, window.height()));
        // Anchored inside the parent, where compositors keep an anchor, and moved from there: a
        // panel's menu may open far from the card.
        xdg_positioner_set_anchor_rect(positioner, 0, 0, 1, 1);
        xdg_positioner_set_offset(positioner, offset.x(), offset.y());
        xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
        xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
        xdg_positioner_set_constraint_adjustment(positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y |
                                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y);
        popup.popup = xdg_surface_get_popup(popup.shellSurface, nullptr, positioner);
        xdg_positioner_destroy(positioner);
        static const xdg_popup_listener popupListener = {
            [](void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) {},
            // A click outside the program's surfaces: the popup closes, as it would on X11.
            [](void* data, xdg_popup*) {
                QPointer<QWindow> closing = static_cast<Popup*>(data)->window;
                QMetaObject::invokeMethod(qApp, [closing] {
                    if (closing)
                        closing->close();
                }, Qt::QueuedConnection);
            },
            [](void*, xdg_popup*, uint32_t) {},
        };
        xdg_popup_add_listener(popup.popup, &popupListener, &popup);
        zwlr_layer_surface_v1_get_popup(parent->role, popup.popup);
        // A menu takes the pointer and the keyboard until it closes; a tooltip takes nothing.
        auto* seat = static_cast<wl_seat*>(native()->nativeResourceForIntegration("wl_seat"));
        const auto serial = static_cast<uint32_t>(reinterpret_cast<quintptr>(native()->nativeResourceForIntegration("serial")));
        if (window.type() == Qt::Popup && seat && serial)
            xdg_popup_grab(popup.popup, seat, serial);
        wl_surface_commit(surface);
        while (!popup.configured && wl_display_roundtrip_queue(display_, queue_) >= 0) {
        }
        useQueue(popup.shellSurface, nullptr);
        useQueue(popup.popup, nullptr);
    }

    // A menu with no card shown to open from (the tray's, while the widget is hidden) is a layer
    // surface of its own at its place, above everything, with the keyboard so that Escape
    // closes it: a click elsewhere does not.
    void giveStandaloneRole(Popup& popup)
    {
        QWindow& window = *popup.window;
        QScreen* screen = window.screen();
        auto* output = screen ? static_cast<wl_output*>(native()->nativeResourceForScreen("output", screen)) : nullptr;
        const QPoint place = window.geometry().topLeft() - (screen ? screen->geometry().topLeft() : QPoint());
        const QueueWrapper shell(shell_, queue_);
        popup.standalone = zwlr_layer_shell_v1_get_layer_surface(shell.wrapper, popup.surface, output,
                                                                 ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, app::kBundleId.data());
        static const zwlr_layer_surface_v1_listener listener = {
            [](void* data, zwlr_layer_surface_v1* role, uint32_t serial, uint32_t, uint32_t) {
                zwlr_layer_surface_v1_ack_configure(role, serial);
                static_cast<Popup*>(data)->configured = true;
            },
            [](void*, zwlr_layer_surface_v1*) {},
        };
        zwlr_layer_surface_v1_add_listener(popup.standalone, &listener, &popup);
        zwlr_layer_surface_v1_set_size(popup.standalone, static_cast<uint32_t>(std::max(1, window.width())),
                                       static_cast<uint32_t>(std::max(1, window.height())));
        zwlr_layer_surface_v1_set_anchor(popup.standalone, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
        zwlr_layer_surface_v1_set_exclusive_zone(popup.standalone, -1);
        zwlr_layer_surface_v1_set_margin(popup.standalone, place.y(), 0, 0, place.x());
        if (window.type() == Qt::Popup)
            zwlr_layer_surface_v1_set_keyboard_interactivity(popup.standalone, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        wl_surface_commit(popup.surface);
        while (!popup.configured && wl_display_roundtrip_queue(display_, queue_) >= 0) {
        }
        useQueue(popup.standalone, nullptr);
    }

    void dropPopup(Popup& popup)
    {
        if (popup.popup)
            xdg_popup_destroy(popup.popup);
        if (popup.shellSurface)
            xdg_surface_destroy(popup.shellSurface);
        if (popup.standalone)
            zwlr_layer_surface_v1_destroy(popup.standalone);
        popup.popup = nullptr;
        popup.shellSurface = nullptr;
        popup.standalone = nullptr;
        popup.surface = nullptr;
        popup.configured = false;
    }

    wl_display* display_;
    wl_event_queue* queue_;
    zwlr_layer_shell_v1* shell_;
    xdg_wm_base* wmBase_;
    std::map<QWindow*, Layer> layers_;
    std::map<QWindow*, Popup> popups_;
    std::map<QWindow*, QPointer<QWindow>> parents_;  // each popup's layer window
    std::set<QWindow*> watched_;  // windows whose hiding drops their role
    QPointer<QWindow> lastPressed_;
};

struct Globals {
    zwlr_layer_shell_v1* shell = nullptr;
    xdg_wm_base* wmBase = nullptr;
};

}  // namespace

void prepareForLayerShell()
{
    // Also where "wayland;xcb" ends on X11: only the Wayland platform reads it.
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("wayland"))
        return;
    // Qt keeps the places the program gives its windows, so that its global positions (the
    // pointer's, a popup's, a panel's click) are the screen's. Without a layer shell the
    // compositor places the windows, and Qt's positions still agree among themselves.
    qputenv("QT_WAYLAND_DISABLE_FIXED_POSITIONS", "1");
}

std::unique_ptr<LayerShell> createLayerShell()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return nullptr;
    auto* display = static_cast<wl_display*>(native()->nativeResourceForIntegration("wl_display"));
    if (!display)
        return nullptr;
    wl_event_queue* queue = wl_display_create_queue(display);
    Globals globals;
    {
        const QueueWrapper<wl_display> wrapped(display, queue);
        wl_registry* registry = wl_display_get_registry(wrapped.wrapper);
        static const wl_registry_listener listener = {
            [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
                auto* found = static_cast<Globals*>(data);
                if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
                    found->shell = static_cast<zwlr_layer_shell_v1*>(
                        wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min<uint32_t>(version, 4)));
                else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
                    found->wmBase = static_cast<xdg_wm_base*>(
                        wl_registry_bind(registry, name, &xdg_wm_base_interface, std::min<uint32_t>(version, 2)));
            },
            [](void*, wl_registry*, uint32_t) {},
        };
        wl_registry_add_listener(registry, &listener, &globals);
        wl_display_roundtrip_queue(display, queue);
        wl_registry_destroy(registry);
    }
    if (!globals.shell) {
        if (globals.wmBase)
            xdg_wm_base_destroy(globals.wmBase);
        wl_event_queue_destroy(queue);
        return nullptr;
    }
    useQueue(globals.shell, nullptr);
    if (globals.wmBase)
        useQueue(globals.wmBase, nullptr);
    // Qt gives a window that asks to bypass the window manager no shell role: this program's.
    qputenv("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT", "1");
    return std::make_unique<WaylandLayerShell>(display, queue, globals.shell, globals.wmBase);
}
