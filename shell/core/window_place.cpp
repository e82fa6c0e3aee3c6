#include "core/window_place.h"

void WindowPlace::request(Point place, Clock::time_point now)
{
    place_ = place;
    pending_ = place;
    reportedSince_.reset();
    requestedAt_ = now;
    lastRequest_ = place;
}

WindowPlace::Report WindowPlace::report(Point reported, Clock::time_point now)
{
    if (pending_) {
        if (reported == *pending_) {
            pending_.reset();
            return take(reported);
        }
        reportedSince_ = reported;
        reportedAt_ = now;
        return Report::Stale;
    }
    // Another place soon after the request was confirmed: the window manager applying an
    // earlier request of the toolkit's late (fluxbox moves the window by its title bar's height
    // then). The request is in flight again, and the window manager's word holds only if it
    // keeps to it.
    if (lastRequest_ && place_ == lastRequest_ && reported != *place_ && now - requestedAt_ < kConfirmWithin) {
        pending_ = lastRequest_;
        reportedSince_ = reported;
        reportedAt_ = now;
        return Report::Stale;
    }
    return take(reported);
}

WindowPlace::Report WindowPlace::expire(Clock::time_point now)
{
    if (!pending_ || now - requestedAt_ < kConfirmWithin || (reportedSince_ && now - reportedAt_ < kQuietFor))
        return Report::Same;
    const Point settled = reportedSince_.value_or(*pending_);
    pending_.reset();
    return take(settled);
}

void WindowPlace::release()
{
    pending_.reset();
    lastRequest_.reset();
}

WindowPlace::Report WindowPlace::take(Point reported)
{
    place_ = reported;
    reportedSince_.reset();
    if (confirmed_ == reported)
        return Report::Same;
    confirmed_ = reported;
    return Report::Changed;
}
