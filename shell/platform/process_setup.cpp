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
    // Page storage (the settings) otherwise reaches the disk seconds after a change, later still
    // on a fresh profile, so a crash or a kill loses it; with this the engine commits within
    // about a second. Added to the user's own flags too: it is about not losing data.
    const QByteArray durableStorage = "--enable-aggressive-domstorage-flushing";
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains(durableStorage))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? durableStorage : flags + ' ' + durableStorage);
#ifdef Q_OS_UNIX
    // Chromium refuses to run as root with its sandbox; only then is it switched off.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}
