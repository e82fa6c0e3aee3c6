#pragma once

#include <functional>
#include <memory>

// Tells when the desktop's screen saver or lock screen comes on and goes off, so that the pages
// stop drawing what nobody can see.
class ScreenLockWatch {
public:
    virtual ~ScreenLockWatch() = default;
    // Where the system has no way to tell, nothing is ever reported and the pages keep drawing.
    virtual void watch(std::function<void(bool locked)> onChange) = 0;
};

// The implementation for the platform the program was built for.
std::unique_ptr<ScreenLockWatch> createScreenLockWatch();
