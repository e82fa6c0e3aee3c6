#pragma once

#include "platform/global_hotkey.h"

// The hot key as a key grab on the X server's root window: sees every key on an X11 desktop,
// but under XWayland only the keys typed into X windows.
std::unique_ptr<GlobalHotkey> createKeyGrab();
