#pragma once

#include "core/move_settler.h"
#include "core/window_place.h"
#include "core/window_system.h"
#include "platform/layer_shell.h"

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QPoint;
class QWindow;
class WebWindow;

// The windowing system as Qt sees it, in physical pixels: Qt speaks logical pixels, whose
// origin on each screen is that screen's physical top-left corner. Each window's place is the
// program's own record (WindowPlace), fed by the window manager's reports; its size is the one
// last asked for. On a compositor with a layer shell the windows are its layer surfaces, and
// their places are the program's alone: what it sets is where they are.
class QtWindowSystem : public WindowSystem {
public:
    QtWindowSystem();
    ~QtWindowSystem() override;

    void add(WebWindow* window);
    // Told when the user switches "keep above" through the window manager (its window menu).
    void onAlwaysOnTopByUser(std::function<void(bool)> handler) { alwaysOnTopByUser_ = std::move(handler); }
    WebWindow* find(std::string_view label) const;

    bool exists(std::string_view label) const override;
    bool knowsPlaces() const override;
    std::optional<std::vector<Monitor>> monitors() const override;
    std::optional<Monitor> primaryMonitor() const override;
    std::optional<Monitor> monitorOf(std::string_view label) const override;
    std::optional<Point> outerPosition(std::string_view label) const override;
    std::optional<Size> outerSize(std::string_view label) const override;
    bool move(std::string_view label, Point physical) override;
    bool setInnerSize(std::string_view label, double logicalWidth, double logicalHeight) override;
    bool show(std::string_view label, bool focus) override;
    bool hide(std::string_view label) override;
    std::optional<bool> isVisible(std::string_view label) const override;
    bool setAlwaysOnTop(std::string_view label, bool on) override;
    bool startDrag(std::string_view label) override;

private:
    struct Record {
        QPointer<WebWindow> window;
        WindowPlace place;
        std::optional<Size> size;  // physical, as last asked for
        int resends = 0;           // left for the request in flight
        std::chrono::steady_clock::time_point aboveAskedAt{};
        bool aboveAwaited = false;  // the program's keep-above request not confirmed yet
    };

    Record* recordOf(std::string_view label);
    const Record* recordOf(std::string_view label) const;
    // Asks for the window at `physical` through Qt and then exactly, and waits for the word.
    void requestPlace(const std::string& label, Record& record, Point physical);
    void expireLater(const std::string& label, std::chrono::milliseconds delay);
    void onReported(QWindow& window, QPoint outer);
    void onMapped(QWindow& window);
    void onFocused(QWindow* focused);
    void onReframed(QWindow& window);
    void onKeptAbove(QWindow& window, bool above);
    void settleReport(const std::string& label, WindowPlace::Report report);
    // The layer surface at `physical`, with the window's size as last asked for.
    void placeLayer(const std::string& label, Record& record, Point physical);
    // On the layer shell, the work area of each output as its compositor tells it (logical
    // pixels by output name); nothing elsewhere or from a compositor that does not tell.
    std::optional<std::map<std::string, Rect>> layerWorkAreas() const;

    std::unique_ptr<LayerShell> layers_;  // nothing where windows are placed through Qt
    std::map<std::string, Record, std::less<>> windows_;
    std::chrono::steady_clock::time_point pocketShownAt_{};  // shown without the focus
    std::function<void(bool)> alwaysOnTopByUser_;
};

// One single-shot Qt timer per window label, on the main thread.
class QtSettleTimers : public SettleTimers {
public:
    void restart(std::string_view label, std::chrono::milliseconds delay, std::function<void()> onTimeout) override;

private:
    std::map<std::string, std::unique_ptr<QTimer>, std::less<>> timers_;
};
