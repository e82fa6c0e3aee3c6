#include "platform/qt_window_system.h"

#include "platform/native_window.h"
#include "platform/web_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace {

// Logical point on `screen` to physical, and back.
QPoint toPhysical(const QScreen& screen, QPoint logical)
{
    const QPoint origin = screen.geometry().topLeft();
    const qreal ratio = screen.devicePixelRatio();
    return origin + QPoint(qFloor((logical.x() - origin.x()) * ratio), qFloor((logical.y() - origin.y()) * ratio));
}

QPoint toLogical(const QScreen& screen, QPoint physical)
{
    const QPoint origin = screen.geometry().topLeft();
    const qreal ratio = screen.devicePixelRatio();
    return origin + QPoint(qRound((physical.x() - origin.x()) / ratio), qRound((physical.y() - origin.y()) / ratio));
}

Rect physicalRect(const QScreen& screen, const QRect& logical)
{
    const QPoint topLeft = toPhysical(screen, logical.topLeft());
    const qreal ratio = screen.devicePixelRatio();
    return {topLeft.x(), topLeft.y(), qFloor(logical.width() * ratio), qFloor(logical.height() * ratio)};
}

Monitor monitorFrom(const QScreen& screen)
{
    const Rect bounds = physicalRect(screen, screen.geometry());
    // Qt's logical work area is rounded at a fractional scale; the desktop's own is exact.
    const auto work = native_window::workArea(QRect(bounds.x, bounds.y, bounds.width, bounds.height));
    return {screen.name().toStdString(), screen.devicePixelRatio(), bounds,
            work ? Rect{work->x(), work->y(), work->width(), work->height()}
                 : physicalRect(screen, screen.availableGeometry())};
}

// The window's handle when it has a native window already.
QWindow* nativeHandle(const WebWindow& window)
{
    QWindow* handle = window.windowHandle();
    return handle && handle->handle() ? handle : nullptr;
}

std::optional<QRect> nativeFrame(const WebWindow& window)
{
    QWindow* handle = nativeHandle(window);
    return handle ? native_window::frame(*handle) : std::nullopt;
}

// Where the window belongs: the place kept while the window manager takes it over, else
// where it is.
std::optional<QPoint> nativePlace(const WebWindow& window)
{
    QWindow* handle = nativeHandle(window);
    if (!handle)
        return std::nullopt;
    if (const auto kept = native_window::keptPlace(*handle))
        return kept;
    const auto frame = native_window::frame(*handle);
    return frame ? std::optional<QPoint>(frame->topLeft()) : std::nullopt;
}

// The screen whose physical area holds the point; the primary one otherwise.
QScreen* screenAtPhysical(Point point)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        const Rect bounds = physicalRect(*screen, screen->geometry());
        if (point.x >= bounds.x && point.x < bounds.x + bounds.width && point.y >= bounds.y &&
            point.y < bounds.y + bounds.height)
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace

void QtWindowSystem::add(WebWindow* window)
{
    native_window::followWindowManagerPlacement();
    windows_.insert_or_assign(window->label().toStdString(), window);
}

WebWindow* QtWindowSystem::find(std::string_view label) const
{
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.data();
}

bool QtWindowSystem::exists(std::string_view label) const
{
    return find(label) != nullptr;
}

std::optional<std::vector<Monitor>> QtWindowSystem::monitors() const
{
    std::vector<Monitor> result;
    for (const QScreen* screen : QGuiApplication::screens())
        result.push_back(monitorFrom(*screen));
    return result;
}

std::optional<Monitor> QtWindowSystem::primaryMonitor() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return monitorFrom(*screen);
}

std::optional<Monitor> QtWindowSystem::monitorOf(std::string_view label) const
{
    const WebWindow* window = find(label);
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        return std::nullopt;
    return monitorFrom(*screen);
}

std::optional<Point> QtWindowSystem::outerPosition(std::string_view label) const
{
    const WebWindow* window = find(label);
    if (!window || !window->screen())
        return std::nullopt;
    if (const auto frame = nativeFrame(*window))
        return Point{frame->x(), frame->y()};
    const QPoint physical = toPhysical(*window->screen(), window->frameGeometry().topLeft());
    return Point{physical.x(), physical.y()};
}

std::optional<Size> QtWindowSystem::outerSize(std::string_view label) const
{
    const WebWindow* window = find(label);
    if (!window || !window->screen())
        return std::nullopt;
    if (const auto frame = nativeFrame(*window))
        return Size{frame->width(), frame->height()};
    const qreal ratio = window->screen()->devicePixelRatio();
    const QSize logical = window->frameGeometry().size();
    return Size{qFloor(logical.width() * ratio), qFloor(logical.height() * ratio)};
}

bool QtWindowSystem::move(std::string_view label, Point physical)
{
    WebWindow* window = find(label);
    QScreen* screen = screenAtPhysical(physical);
    if (!window || !screen)
        return false;
    // A native window from the start, so that even the first place is exact.
    window->winId();
    QWindow* handle = window->windowHandle();
    // Qt's own idea first, within a pixel at a fractional scale: it gives the window manager
    // its placement hint, and Qt's next resize request carries it.
    handle->setPosition(toLogical(*screen, QPoint(physical.x, physical.y)));
    native_window::moveTo(*handle, QPoint(physical.x, physical.y));
    return true;
}

bool QtWindowSystem::setInnerSize(std::string_view label, double logicalWidth, double logicalHeight)
{
    WebWindow* window = find(label);
    if (!window || !std::isfinite(logicalWidth) || !std::isfinite(logicalHeight))
        return false;
    // Truncated, so a height limited to the work area never rounds past its bottom.
    const auto clampToInt = [](double value) { return static_cast<int>(std::clamp(value, 1.0, 32767.0)); };
    // Qt's resize request carries Qt's idea of the position, which a reparenting window
    // manager can leave stale and a fractional scale rounds: make it the real one first, and
    // put the window back on its exact pixel after.
    const auto place = nativePlace(*window);
    QScreen* screen = place ? screenAtPhysical(Point{place->x(), place->y()}) : nullptr;
    if (screen)
        window->windowHandle()->setPosition(toLogical(*screen, *place));
    window->setFixedSize(clampToInt(logicalWidth), clampToInt(logicalHeight));
    if (screen)
        native_window::moveTo(*window->windowHandle(), *place);
    return true;
}

bool QtWindowSystem::show(std::string_view label, bool focus)
{
    WebWindow* window = find(label);
    if (!window)
        return false;
    window->setAttribute(Qt::WA_ShowWithoutActivating, !focus);
    // Minimised or put away by "show desktop", the window is still shown as far as Qt knows.
    QWindow* handle = nativeHandle(*window);
    const bool putAway = handle && window->isVisible() && native_window::isOnScreen(*handle) == false;
    // The window manager restacks a window it activates after any earlier request: only a
    // transient keeps the stopwatch above the widget whatever order the requests take.
    if (label == kPocketWindow)
        if (WebWindow* widget = find(kMainWindow); widget && widget->windowHandle() && window->windowHandle())
            window->windowHandle()->setTransientParent(widget->windowHandle());
    // A first show sends Qt's pending resize, with Qt's rounded idea of the position.
    const auto place = nativePlace(*window);
    if (place && !window->isVisible())
        native_window::keepPlaceWhileMapping(*window->windowHandle(), *place);
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    if (place && !putAway)
        native_window::moveTo(*window->windowHandle(), *place);
    if (focus) {
        window->raise();
        window->activateWindow();
    }
    if (putAway)
        native_window::bringBack(*handle, focus);
    return true;
}

bool QtWindowSystem::hide(std::string_view label)
{
    WebWindow* window = find(label);
    if (!window)
        return false;
    window->hide();
    return true;
}

std::optional<bool> QtWindowSystem::isVisible(std::string_view label) const
{
    const WebWindow* window = find(label);
    if (!window)
        return std::nullopt;
    if (QWindow* handle = nativeHandle(*window))
        if (const auto onScreen = native_window::isOnScreen(*handle))
            return onScreen;
    return window->isVisible() && !window->isMinimized();
}

bool QtWindowSystem::raise(std::string_view label)
{
    WebWindow* window = find(label);
    if (!window)
        return false;
    window->raise();
    return true;
}

bool QtWindowSystem::setAlwaysOnTop(std::string_view label, bool on)
{
    WebWindow* window = find(label);
    if (!window)
        return false;
    window->setAlwaysOnTop(on);
    return true;
}

bool QtWindowSystem::startDrag(std::string_view label)
{
    WebWindow* window = find(label);
    QWindow* handle = window ? nativeHandle(*window) : nullptr;
    if (!handle)
        return false;
    if (const auto started = native_window::startMoveUnderPointer(*handle))
        return *started;
    return handle->startSystemMove();
}

void QtSettleTimers::restart(std::string_view label, std::chrono::milliseconds delay, std::function<void()> onTimeout)
{
    auto found = timers_.find(label);
    if (found == timers_.end()) {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        found = timers_.emplace(std::string(label), std::move(timer)).first;
    }
    QTimer& timer = *found->second;
    timer.disconnect();
    QObject::connect(&timer, &QTimer::timeout, std::move(onTimeout));
    timer.start(delay);
}
