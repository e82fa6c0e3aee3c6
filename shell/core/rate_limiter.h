#pragma once

#include <cstdint>
#include <functional>

// Lets a burst of `burst` events through, then one more each `intervalMs`: a few quick clicks
// pass, a flood does not.
class RateLimiter {
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds, never going back

    RateLimiter(int burst, std::int64_t intervalMs, Clock clock);

    // Whether one more event may happen now; counts it if so.
    bool allow();

private:
    int burst_;
    std::int64_t intervalMs_;
    Clock clock_;
    double tokens_;
    std::int64_t last_;
};

// Milliseconds from the system's steady clock.
std::int64_t steadyClockMs();
