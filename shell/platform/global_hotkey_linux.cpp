#include "platform/global_hotkey.h"

#include "platform/key_grab.h"
#include "platform/shortcut_portal.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

// The session decides, not the platform Qt draws through: in a Wayland session the program
// runs through XWayland, where a key grab misses the keys typed into other programs, or on Qt's
// Wayland platform (see configureProcess), which has no grab at all, so there the desktop's
// portal is asked for the hot key.
bool waylandSession()
{
    return qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

std::unique_ptr<GlobalHotkey> createGlobalHotkey()
{
    if (waylandSession())
        return createPortalHotkey(createKeyGrab());
    return createKeyGrab();
}
