#pragma once

#include "platform/global_hotkey.h"

// The hot key bound through the desktop's GlobalShortcuts portal on the session bus, the way
// in on Wayland. The portal answers later: the tray works meanwhile. Where it is missing,
// refuses or does not answer, one line on standard error says why and `fallback` takes over.
std::unique_ptr<GlobalHotkey> createPortalHotkey(std::unique_ptr<GlobalHotkey> fallback);
