#include "platform/global_hotkey.h"

namespace {

// Systems without an implementation yet: the tray still opens the widget.
class NoHotkey final : public GlobalHotkey {
public:
    bool registerPressHandler(std::function<void()>) override { return false; }
};

}  // namespace

std::unique_ptr<GlobalHotkey> createGlobalHotkey()
{
    return std::make_unique<NoHotkey>();
}
