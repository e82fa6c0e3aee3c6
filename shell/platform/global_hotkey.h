#pragma once

#include <functional>
#include <memory>

// A system-wide key combination: Ctrl (Command on macOS) + Alt + Shift + the key in the
// position of W on a US keyboard, whatever the layout prints on it.
class GlobalHotkey {
public:
    virtual ~GlobalHotkey() = default;
    // False when the system refuses or another program owns the combination.
    virtual bool registerPressHandler(std::function<void()> onPress) = 0;
};

// The implementation for the platform the program was built for.
std::unique_ptr<GlobalHotkey> createGlobalHotkey();
