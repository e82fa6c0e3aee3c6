#pragma once

#include "core/window_system.h"

#include <chrono>
#include <optional>

// The program's own record of where one window is. A window manager applies a request when it
// likes and may change it, so the record takes each request of the program at once and then
// matches the window manager's reports (its configure events) against it: the requested place
// confirms it; a report of another place while it is in flight is taken for a step on the way
// (a busy window manager can take well over a second), until the request is overdue and the
// reports have stopped: then the last one is the window manager's word. Another place reported
// within that time after a confirmation puts the request in flight again. A report when no
// request is in flight is a move of the user's or the window manager's own, and the record
// takes it. The place is never read back from the system right after a request.
class WindowPlace {
public:
    using Clock = std::chrono::steady_clock;
    // How long a window manager may take to apply a request before its other word holds, and
    // how long its reports must have stopped before the last one does.
    static constexpr std::chrono::milliseconds kConfirmWithin{1000};
    static constexpr std::chrono::milliseconds kQuietFor{300};

    enum class Report {
        Stale,    // another place while a request is in flight: not (yet) taken
        Same,     // where the window manager last had it
        Changed,  // the window now stands elsewhere: a request landed, or the user or the
                  // window manager moved it
    };

    // Where the window is meant to be; nothing before the first request or report.
    std::optional<Point> place() const { return place_; }
    bool inFlight() const { return pending_.has_value(); }

    // The program asks for the window to be at `place` (a move, or a map at the recorded place).
    void request(Point place, Clock::time_point now);
    // The window manager says the window is at `reported`.
    Report report(Point reported, Clock::time_point now);
    // Called once a request may be overdue: when it is and the reports have stopped, the last
    // place reported since holds, and a request that drew no report at all is taken as applied.
    // While inFlight() stays true, call again later.
    Report expire(Clock::time_point now);
    // The user moves the window (the system's interactive move): nothing is in flight any more.
    void release();

private:
    Report take(Point reported);

    std::optional<Point> place_;      // where the window is meant to be
    std::optional<Point> confirmed_;  // where the window manager last had it
    std::optional<Point> pending_;    // the request in flight
    std::optional<Point> reportedSince_;  // the last stale report of that request
    std::optional<Point> lastRequest_;    // until the user takes the window
    Clock::time_point requestedAt_{};
    Clock::time_point reportedAt_{};
};
