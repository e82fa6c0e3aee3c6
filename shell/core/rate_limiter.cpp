/*
 * Token bucket: it starts full with `burst` tokens, refills continuously at one token per
 * `intervalMs`, and each allowed event spends a whole token.
 */
#include "core/rate_limiter.h"

#include <algorithm>
#include <chrono>
#include <utility>

RateLimiter::RateLimiter(int burst, std::int64_t intervalMs, Clock clock)
    : burst_(burst)
    , intervalMs_(intervalMs)
    , clock_(std::move(clock))
    , tokens_(burst)
    , last_(clock_())
{
}

bool RateLimiter::allow()
{
    const std::int64_t now = clock_();
    // Example: with burst 3 and 2000 ms, after three quick allows the tokens are at 0. 1000 ms
    // later they are at 0.5 and the event is refused; at 2000 ms there is 1 token and it passes. A
    // refused call spends nothing.
    tokens_ = std::min<double>(burst_, tokens_ + static_cast<double>(now - last_) / static_cast<double>(intervalMs_));
    last_ = now;
    if (tokens_ < 1)
        return false;
    tokens_ -= 1;
    return true;
}

std::int64_t steadyClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
