#include "platform/screen_lock.h"

namespace {

// Systems without an implementation yet: the pages draw on while the screen is locked.
class NoScreenLockWatch final : public ScreenLockWatch {
public:
    void watch(std::function<void(bool)>) override {}
};

}  // namespace

std::unique_ptr<ScreenLockWatch> createScreenLockWatch()
{
    return std::make_unique<NoScreenLockWatch>();
}
