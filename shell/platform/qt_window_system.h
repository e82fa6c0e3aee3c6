#pragma once

#include "core/move_settler.h"
#include "core/window_system.h"

#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>

class WebWindow;

// The windowing system as Qt sees it, in physical pixels: Qt speaks logical pixels, whose
// origin on each screen is that screen's physical top-left corner.
class QtWindowSystem : public WindowSystem {
public:
    void add(WebWindow* window);
    WebWindow* find(std::string_view label) const;

    bool exists(std::string_view label) const override;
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
    bool raise(std::string_view label) override;
    bool setAlwaysOnTop(std::string_view label, bool on) override;
    bool startDrag(std::string_view label) override;

private:
    std::map<std::string, QPointer<WebWindow>, std::less<>> windows_;
};

// One single-shot Qt timer per window label, on the main thread.
class QtSettleTimers : public SettleTimers {
public:
    void restart(std::string_view label, std::chrono::milliseconds delay, std::function<void()> onTimeout) override;

private:
    std::map<std::string, std::unique_ptr<QTimer>, std::less<>> timers_;
};
