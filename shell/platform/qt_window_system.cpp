#include "platform/qt_window_system.h"

#include "platform/native_window.h"
#include "platform/sway_ipc.h"
#include "platform/web_window.h"
#include "platform/window_hints.h"
#include "platform/window_manager.h"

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

// The work areas of a compositor that keeps its bars from its layer surfaces, by output name,
// in logical pixels.
using LayerWorkAreas = std::optional<std::map<std::string, Rect>>;

Monitor monitorFrom(const QScreen& screen, const LayerWorkAreas& layerAreas)
{
    const Rect bounds = physicalRect(screen, screen.geometry());
    const std::string name = screen.name().toStdString();
    // Qt's logical work area is rounded at a fractional scale; the desktop's own is exact.
    if (const auto work = native_window::workArea(QRect(bounds.x, bounds.y, bounds.width, bounds.height)))
        return {name, screen.devicePixelRatio(), bounds, Rect{work->x(), work->y(), work->width(), work->height()}};
    // Qt's work area on Wayland is the whole output.
    if (layerAreas)
        if (const auto found = layerAreas->find(name); found != layerAreas->end()) {
            const Rect& area = found->second;
            return {name, screen.devicePixelRatio(), bounds,
                    physicalRect(screen, QRect(area.x, area.y, area.width, area.height))};
        }
    return {name, screen.devicePixelRatio(), bounds, physicalRect(screen, screen.availableGeometry())};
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

// The screen whose physical area holds the point; nothing when none does.
QScreen* screenHolding(Point point)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        const Rect bounds = physicalRect(*screen, screen->geometry());
        if (point.x >= bounds.x && point.x < bounds.x + bounds.width && point.y >= bounds.y &&
            point.y < bounds.y + bounds.height)
            return screen;
    }
    return nullptr;
}

QPoint toQPoint(Point point)
{
    return QPoint(point.x, point.y);
}

// A window manager that is still taking a window over may apply one of Qt's earlier requests
// after the program's: the request is made again on that many stale reports.
constexpr int kResends = 3;

// How soon after the stopwatch was shown without the focus a focus it got is the window
// manager's doing: a loaded machine maps a window a second or more after the show.
constexpr std::chrono::milliseconds kFocusHandBackWithin{2500};

// A window manager applies "keep above" requests one by one: until the program's last is
// through, the state it shows may be one the program has asked it to change already. A request
// it never confirms stops counting after this long.
constexpr std::chrono::milliseconds kAboveRequestsWithin{1500};

}  // namespace

QtWindowSystem::QtWindowSystem()
    : layers_(createLayerShell())
{
}

QtWindowSystem::~QtWindowSystem() = default;

void QtWindowSystem::add(WebWindow* window)
{
    if (layers_)
        layers_->adopt(*window);
    native_window::followWindowManager({
        .reported = [this](QWindow& handle, QPoint outer) { onReported(handle, outer); },
        .mapped = [this](QWindow& handle) { onMapped(handle); },
        .reframed = [this](QWindow& handle) { onReframed(handle); },
        .keptAbove = [this](QWindow& handle, bool above) { onKeptAbove(handle, above); },
    });
    const std::string label = window->label().toStdString();
    windows_.insert_or_assign(label, Record{window, {}, std::nullopt, 0});
    if (label == kMainWindow)
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, window,
                         [this](QWindow* focused) { onFocused(focused); });
    // A map is a request for the recorded place, also one that waited for the page to load: the
    // window manager may place the window itself, and a first show sends Qt's pending resize
    // with Qt's rounded idea of the position.
    QObject::connect(window, &WebWindow::shown, window, [this, label] {
        if (layers_)
            return;
        if (Record* record = recordOf(label); record && record->place.place())
            requestPlace(label, *record, *record->place.place());
    });
}

QtWindowSystem::Record* QtWindowSystem::recordOf(std::string_view label)
{
    const auto found = windows_.find(label);
    return found == windows_.end() || !found->second.window ? nullptr : &found->second;
}

const QtWindowSystem::Record* QtWindowSystem::recordOf(std::string_view label) const
{
    const auto found = windows_.find(label);
    return found == windows_.end() || !found->second.window ? nullptr : &found->second;
}

WebWindow* QtWindowSystem::find(std::string_view label) const
{
    const Record* record = recordOf(label);
    return record ? record->window.data() : nullptr;
}

void QtWindowSystem::requestPlace(const std::string& label, Record& record, Point physical)
{
    record.place.request(physical, WindowPlace::Clock::now());
    record.resends = kResends;
    expireLater(label, WindowPlace::kConfirmWithin);
}

void QtWindowSystem::expireLater(const std::string& label, std::chrono::milliseconds delay)
{
    Record* record = recordOf(label);
    if (!record)
        return;
    // A request the window manager changed, or never answered, is settled once it is overdue
    // and the window manager has gone quiet.
    QTimer::singleShot(delay + std::chrono::milliseconds(20), record->window.data(), [this, label] {
        Record* current = recordOf(label);
        if (!current || !current->place.inFlight())
            return;
        settleReport(label, current->place.expire(WindowPlace::Clock::now()));
        if (current->place.inFlight())
            expireLater(label, WindowPlace::kQuietFor);
    });
}

void QtWindowSystem::onReported(QWindow& handle, QPoint outer)
{
    for (auto& [label, record] : windows_) {
        if (!record.window || record.window->windowHandle() != &handle)
            continue;
        const auto report = record.place.report(Point{outer.x(), outer.y()}, WindowPlace::Clock::now());
        if (report == WindowPlace::Report::Stale && record.resends > 0 && record.place.place()) {
            --record.resends;
            native_window::moveTo(handle, toQPoint(*record.place.place()));
        }
        settleReport(label, report);
        return;
    }
}

void QtWindowSystem::onMapped(QWindow& handle)
{
    for (auto& [label, record] : windows_)
        if (record.window && record.window->windowHandle() == &handle && record.place.inFlight())
            record.resends = kResends;
    // The window manager's focus comes with the map, which follows a show that waited for its page.
    if (const WebWindow* pocket = find(kPocketWindow);
        pocket && pocket->windowHandle() == &handle && pocketShownAt_ != std::chrono::steady_clock::time_point{})
        pocketShownAt_ = std::chrono::steady_clock::now();
    // The stopwatch's owner may have been mapped after it: the window manager learns it now.
    if (const WebWindow* widget = find(kMainWindow); widget && widget->windowHandle() == &handle)
        if (WebWindow* pocket = find(kPocketWindow); pocket && pocket->isVisible())
            if (QWindow* pocketHandle = nativeHandle(*pocket))
                native_window::restateOwner(*pocketHandle);
}

void QtWindowSystem::onFocused(QWindow* focused)
{
    // Some window managers (fluxbox) give a new window of the focused program the focus
    // whatever the window asks: the stopwatch shown without it hands it on to the widget.
    WebWindow* pocket = find(kPocketWindow);
    WebWindow* widget = find(kMainWindow);
    if (!focused || !pocket || !widget || focused != pocket->windowHandle() || !widget->isVisible() ||
        std::chrono::steady_clock::now() - pocketShownAt_ > kFocusHandBackWithin)
        return;
    pocketShownAt_ = {};
    if (QWindow* handle = nativeHandle(*widget))
        native_window::activate(*handle);
}

void QtWindowSystem::onReframed(QWindow& handle)
{
    // The recorded place is the outer one: the window inside the new decorations moves to keep it.
    for (auto& [label, record] : windows_)
        if (record.window && record.window->windowHandle() == &handle && record.window->isVisible())
            if (const auto place = record.place.place()) {
                requestPlace(label, record, *place);
                native_window::moveTo(handle, toQPoint(*place));
            }
}

void QtWindowSystem::onKeptAbove(QWindow& handle, bool above)
{
    for (auto& [label, record] : windows_) {
        if (!record.window || record.window->windowHandle() != &handle)
            continue;
        if (record.window->alwaysOnTop() == above) {
            record.aboveAwaited = false;
            return;
        }
        if (record.aboveAwaited && std::chrono::steady_clock::now() - record.aboveAskedAt < kAboveRequestsWithin)
            return;
        record.aboveAwaited = false;
        if (alwaysOnTopByUser_)
            alwaysOnTopByUser_(above);
        return;
    }
}

void QtWindowSystem::settleReport(const std::string& label, WindowPlace::Report report)
{
    if (report != WindowPlace::Report::Changed)
        return;
    if (WebWindow* window = find(label))
        emit window->moved();
}

bool QtWindowSystem::exists(std::string_view label) const
{
    return find(label) != nullptr;
}

bool QtWindowSystem::knowsPlaces() const
{
    if (layers_)
        return true;
    // Qt's Wayland plugin answers 0,0 for every window and drops every move.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && window_manager::knowsPlaces();
}

std::optional<std::map<std::string, Rect>> QtWindowSystem::layerWorkAreas() const
{
    // Asked each time, not followed: bars change seldom, and the work area is wanted only for a
    // first place, a new size and a settled move, each a local round trip away from the answer.
    return layers_ ? swayWorkAreasNow() : std::nullopt;
}

std::optional<std::vector<Monitor>> QtWindowSystem::monitors() const
{
    std::vector<Monitor> result;
    const LayerWorkAreas layerAreas = layerWorkAreas();
    for (const QScreen* screen : QGuiApplication::screens())
        result.push_back(monitorFrom(*screen, layerAreas));
    return result;
}

std::optional<Monitor> QtWindowSystem::primaryMonitor() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return monitorFrom(*screen, layerWorkAreas());
}

std::optional<Monitor> QtWindowSystem::monitorOf(std::string_view label) const
{
    const WebWindow* window = find(label);
    if (!window)
        return std::nullopt;
    // Where the window is meant to be, not where Qt last heard it was.
    const auto position = outerPosition(label);
    const auto size = outerSize(label);
    const QScreen* screen = position && size ? screenHolding(Point{position->x + size->width / 2,
                                                                   position->y + size->height / 2})
                                             : nullptr;
    if (!screen)
        screen = window->screen();
    if (!screen)
        return std::nullopt;
    return monitorFrom(*screen, layerWorkAreas());
}

std::optional<Point> QtWindowSystem::outerPosition(std::string_view label) const
{
    const Record* record = recordOf(label);
    if (!record || !record->window->screen())
        return std::nullopt;
    if (const auto place = record->place.place())
        return place;
    if (const auto frame = nativeFrame(*record->window))
        return Point{frame->x(), frame->y()};
    const QPoint physical = toPhysical(*record->window->screen(), record->window->frameGeometry().topLeft());
    return Point{physical.x(), physical.y()};
}

std::optional<Size> QtWindowSystem::outerSize(std::string_view label) const
{
    const Record* record = recordOf(label);
    if (!record || !record->window->screen())
        return std::nullopt;
    if (record->size)
        return record->size;
    if (const auto frame = nativeFrame(*record->window))
        return Size{frame->width(), frame->height()};
    const qreal ratio = record->window->screen()->devicePixelRatio();
    const QSize logical = record->window->frameGeometry().size();
    return Size{qRound(logical.width() * ratio), qRound(logical.height() * ratio)};
}

bool QtWindowSystem::move(std::string_view label, Point physical)
{
    Record* record = recordOf(label);
    QScreen* screen = screenHolding(physical);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!record || !screen)
        return false;
    if (layers_) {
        placeLayer(std::string(label), *record, physical);
        return true;
    }
    WebWindow* window = record->window;
    // A native window from the start, so that even the first place is exact.
    window->winId();
    QWindow* handle = window->windowHandle();
    requestPlace(std::string(label), *record, physical);
    // Qt's own idea first, within a pixel at a fractional scale: it gives the window manager
    // its placement hint, and Qt's next resize request carries it.
    handle->setPosition(toLogical(*screen, toQPoint(physical)));
    native_window::moveTo(*handle, toQPoint(physical));
    return true;
}

bool QtWindowSystem::setInnerSize(std::string_view label, double logicalWidth, double logicalHeight)
{
    Record* record = recordOf(label);
    if (!record || !std::isfinite(logicalWidth) || !std::isfinite(logicalHeight))
        return false;
    WebWindow* window = record->window;
    // Truncated, so a height limited to the work area never rounds past its bottom.
    const auto clampToInt = [](double value) { return static_cast<int>(std::clamp(value, 1.0, 32767.0)); };
    const QSize logical(clampToInt(logicalWidth), clampToInt(logicalHeight));
    // Qt's resize request carries Qt's idea of the position, which a reparenting window
    // manager can leave stale and a fractional scale rounds: make it the recorded one first,
    // and ask for the exact pixel after.
    const auto place = outerPosition(label);
    QScreen* screen = place ? screenHolding(*place) : nullptr;
    if (screen && !layers_) {
        window->winId();
        requestPlace(std::string(label), *record, *place);
        window->windowHandle()->setPosition(toLogical(*screen, toQPoint(*place)));
    }
    window->setFixedSize(logical);
    const QScreen* sizing = screen ? screen : window->screen();
    const qreal ratio = sizing ? sizing->devicePixelRatio() : 1.0;
    record->size = Size{qRound(logical.width() * ratio), qRound(logical.height() * ratio)};
    if (layers_) {
        layers_->resize(*window, logical);
        // Anchored to the right or the bottom, a new size needs new margins to stay in place.
        if (place)
            placeLayer(std::string(label), *record, *place);
    } else if (screen) {
        native_window::moveTo(*window->windowHandle(), toQPoint(*place));
    }
    return true;
}

bool QtWindowSystem::show(std::string_view label, bool focus)
{
    Record* record = recordOf(label);
    if (!record)
        return false;
    WebWindow* window = record->window;
    window->setAttribute(Qt::WA_ShowWithoutActivating, !focus);
    // The attribute reaches a native window only when it is made, and ours are made before
    // their first show: the window's own property makes Qt map it with a user time of 0.
    window->winId();
    window->windowHandle()->setProperty("_q_showWithoutActivating", !focus);
    // The keep-above state is asked for again with each map.
    record->aboveAskedAt = std::chrono::steady_clock::now();
    record->aboveAwaited = true;
    if (label == kPocketWindow)
        pocketShownAt_ = focus ? std::chrono::steady_clock::time_point{} : std::chrono::steady_clock::now();
    // Minimised, put away by "show desktop" or left on another workspace, the window is still
    // shown as far as Qt knows.
    QWindow* handle = nativeHandle(*window);
    const bool putAway = handle && window->isVisible() && native_window::isOnScreen(*handle) == false;
    // The window manager restacks a window it activates after any earlier request: only a
    // transient keeps the stopwatch above the widget whatever order the requests take.
    if (label == kPocketWindow) {
        if (WebWindow* widget = find(kMainWindow); widget && widget->windowHandle() && window->windowHandle())
            window->windowHandle()->setTransientParent(widget->windowHandle());
        // Shown without the focus, the program is not the active one: such a window manager
        // would hide the stopwatch until the widget is clicked, and again after.
        if (handle && window_manager::hidesInactiveUtilities())
            dropUtilityType(*handle);
    }
    // A window comes to the workspace the user is on, wherever it was left.
    if (handle)
        native_window::bringToCurrentDesktop(*handle);
    const auto place = record->place.place();
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    if (place && !putAway)
        native_window::moveTo(*window->windowHandle(), toQPoint(*place));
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

bool QtWindowSystem::setAlwaysOnTop(std::string_view label, bool on)
{
    Record* record = recordOf(label);
    if (!record)
        return false;
    if (record->window->alwaysOnTop() != on) {
        record->aboveAskedAt = std::chrono::steady_clock::now();
        record->aboveAwaited = true;
    }
    record->window->setAlwaysOnTop(on);
    if (layers_)
        layers_->setAbove(*record->window, on);
    return true;
}

bool QtWindowSystem::startDrag(std::string_view label)
{
    Record* record = recordOf(label);
    if (layers_ && record) {
        const auto start = record->place.place();
        const QScreen* screen = start ? screenHolding(*start) : nullptr;
        if (!screen)
            screen = record->window->screen();
        if (!start || !screen)
            return false;
        const qreal ratio = screen->devicePixelRatio();
        return layers_->startMove(
            *record->window,
            [this, label = std::string(label), start = *start, ratio](QPoint logicalWay) {
                if (Record* moving = recordOf(label))
                    placeLayer(label, *moving, Point{start.x + qRound(logicalWay.x() * ratio), start.y + qRound(logicalWay.y() * ratio)});
            },
            // Let go on another screen, the window goes to it.
            [this, label = std::string(label)] {
                if (Record* moved = recordOf(label); moved && moved->place.place())
                    placeLayer(label, *moved, *moved->place.place());
            });
    }
    QWindow* handle = record ? nativeHandle(*record->window) : nullptr;
    if (!handle)
        return false;
    // From here the user places the window: every report of the window manager is a move.
    record->place.release();
    if (const auto started = native_window::startMoveUnderPointer(*handle))
        return *started;
    return handle->startSystemMove();
}

void QtWindowSystem::placeLayer(const std::string& label, Record& record, Point physical)
{
    WebWindow* window = record.window;
    // While the user moves it, a window stays drawn on its output, and its margins count from
    // there: only a new surface goes to another output.
    QScreen* screen = layers_->moving(*window) ? layers_->shownOn(*window) : nullptr;
    if (!screen)
        screen = screenHolding(physical);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const qreal ratio = screen->devicePixelRatio();
    const Size size = record.size ? *record.size : Size{qRound(window->width() * ratio), qRound(window->height() * ratio)};
    const Rect output = physicalRect(*screen, screen->geometry());
    layers_->place(*window, anchorAt(physical, size, output, ratio), screen);
    // Qt's own idea of the place, from which it counts global positions.
    window->winId();
    window->windowHandle()->setPosition(toLogical(*screen, toQPoint(physical)));
    // The compositor puts a layer surface where it is told, and tells nothing back.
    const auto now = WindowPlace::Clock::now();
    record.place.request(physical, now);
    settleReport(label, record.place.report(physical, now));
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
