#include "core/app_identity.h"
#include "platform/process_setup.h"
#include "platform/paths.h"
#include "platform/quit_signals.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "platform/ui_scheme.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char* argv[])
{
    configureProcess();
    ui_scheme::registerScheme();
    // A shared OpenGL context loads the system's whole GL stack, a software one included.
    if (!quickDrawsInSoftware())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QApplication application(argc, argv);
    // Status-notifier panels list the tray item under this name (Qt offers no other); nothing
    // on disk is named after it. No display name: Qt would append it to every window title.
    QApplication::setApplicationName(QString::fromUtf8(app::kProductName.data()));
    QApplication::setApplicationVersion(QString::fromUtf8(app::kVersion.data()));
    QApplication::setDesktopFileName(QString::fromUtf8(app::kBundleId.data()));
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(paths::runtimeFolder());
    switch (instance.claim(QApplication::arguments(), QDir::currentPath())) {
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::Failed:
        std::fprintf(stderr, "error while running %s: %s\n", app::kProductName.data(),
                     instance.failure().toLocal8Bit().constData());
        return 1;
    case SingleInstance::Role::Primary:
        break;
    }

    QuitSignals quitSignals;
    // exit(), not quit(): quit() first asks the windows to close, which they refuse.
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &application, [] { QCoreApplication::exit(0); });

    Shell shell;
    QObject::connect(&instance, &SingleInstance::handedOver, &shell,
                     [&shell](const QStringList& arguments) { shell.onHandOver(arguments); });
    try {
        shell.start();
    } catch (const StartupError& error) {
        std::fprintf(stderr, "Failed to setup app: %s\n", error.what());
        return 1;
    }
    return application.exec();
}
