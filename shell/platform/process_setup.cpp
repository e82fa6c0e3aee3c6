#include "platform/process_setup.h"

#include <QByteArray>
#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

void configureProcess()
{
#ifdef Q_OS_LINUX
    // Placing windows and grabbing the hot key need X11; on Wayland the program runs through
    // XWayland unless the user chose a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qgetenv("XDG_SESSION_TYPE") == "wayland")
        qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    // Both pages share one renderer, and nothing here needs the GPU: the cards are small and
    // mostly static, and software compositing keeps memory low.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--process-per-site --disable-gpu --disable-background-networking --disable-component-update "
                "--disable-sync --no-first-run");
#ifdef Q_OS_UNIX
    // Chromium refuses to run as root with its sandbox; only then is it switched off.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}
