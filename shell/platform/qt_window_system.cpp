#include "platform/qt_window_system.h"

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
    return {screen.name().toStdString(), screen.devicePixelRatio(), physicalRect(screen, screen.geometry()),
            physicalRect(screen, screen.availableGeometry())};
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
    const QPoint physical = toPhysical(*window->screen(), window->frameGeometry().topLeft());
    return Point{physical.x(), physical.y()};
}

std::optional<Size> QtWindowSystem::outerSize(std::string_view label) const
{
    const WebWindow* window = find(label);
    if (!window || !window->screen())
        return std::nullopt;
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
    window->move(toLogical(*screen, QPoint(physical.x, physical.y)));
    return true;
}

bool QtWindowSystem::setInnerSize(std::string_view label, double logicalWidth, double logicalHeight)
{
    WebWindow* window = find(label);
    if (!window || !std::isfinite(logicalWidth) || !std::isfinite(logicalHeight))
        return false;
    // Truncated, so a height limited to the work area never rounds past its bottom.
    const auto clampToInt = [](double value) { return static_cast<int>(std::clamp(value, 1.0, 32767.0)); };
    window->setFixedSize(clampToInt(logicalWidth), clampToInt(logicalHeight));
    return true;
}

bool QtWindowSystem::show(std::string_view label, bool focus)
{
    WebWindow* window = find(label);
    if (!window)
        return false;
    window->setAttribute(Qt::WA_ShowWithoutActivating, !focus);
    window->show();
    if (focus) {
        window->raise();
        window->activateWindow();
    }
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
    return window->isVisible();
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
    return window && window->windowHandle() && window->windowHandle()->startSystemMove();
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
